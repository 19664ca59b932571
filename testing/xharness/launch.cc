/*
 * Runs a program under test in a temporary directory of its own, with its home, working directory
 * and output files inside. start() makes the directories, builds the command line and environment,
 * and spawns the child; the destructor ends the child and then removes the directory. An App must
 * therefore outlive any use of those files.
 */
#include "launch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <cstdlib>

namespace xh {

std::string build_share_dir() { return std::string(SUITE_BUILD_DIR) + "/share"; }

App::~App() {
    if (child_.running()) {
        child_.kill(SIGTERM);
        if (child_.wait(2000) < 0) {
            child_.kill(SIGKILL);
            child_.wait(2000);
        }
    }
    // Comes after the child is stopped, as its working directory and output files lie in here.
    if (!dir_.empty()) run({"rm", "-rf", dir_});
}

bool App::start(const AppOptions& o) {
    if (o.argv.empty()) return false;
    const char* tmp = getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/xh-app.XXXXXX";
    if (!mkdtemp(&tmpl[0])) return false;
    // Set only once mkdtemp() has filled in the name, so the destructor never removes a path that
    // wasn't created. If a later step fails, it still cleans up.
    dir_ = tmpl;
    if (mkdir(home().c_str(), 0700) != 0 || mkdir(work().c_str(), 0700) != 0) return false;

    std::string prog = o.argv[0];
    // A bare name means the suite's own binary, not one found through PATH.
    if (prog.find('/') == std::string::npos) prog = std::string(SUITE_BIN_DIR) + "/" + prog;
    std::vector<std::string> argv;
    if (!o.mounts_file.empty()) argv = fixed_paths_prefix(o.mounts_file);
    argv.push_back(prog);
    argv.insert(argv.end(), o.argv.begin() + 1, o.argv.end());

    std::string share = build_share_dir();
    const char* path = getenv("PATH");
    std::string p = path ? path : "/usr/bin:/bin";
    if (!o.fakes_dir.empty()) p = o.fakes_dir + ":" + p;
    Spawn s;
    s.argv = argv;
    s.cwd = work();
    s.out_path = dir_ + "/stdout";
    s.err_path = dir_ + "/stderr";
    s.env = {"HOME=" + home(),
             "LC_ALL=C",
             "PATH=" + p,
             "XFILESEARCHPATH=" + share + "/app-defaults/%N",
             "UIDPATH=" + share + "/uid/%U",
             "-XAPPLRESDIR",
             "-XENVIRONMENT",
             "-XUSERFILESEARCHPATH"};
    s.env.push_back(o.display.empty() ? "-DISPLAY" : "DISPLAY=" + o.display);
    if (!o.faketime.empty()) {
        // The library itself, not faketime(1): that forks, and ending it
        // would leave the program running.
        s.env.push_back("LD_PRELOAD=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1");
        s.env.push_back("FAKETIME=" + o.faketime);
        // Real monotonic time: faked, it upsets the sanitizers' futex waits.
        s.env.push_back("FAKETIME_DONT_FAKE_MONOTONIC=1");
        s.env.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
    }
    s.env.insert(s.env.end(), o.env.begin(), o.env.end());
    return child_.spawn(s);
}

}  // namespace xh
