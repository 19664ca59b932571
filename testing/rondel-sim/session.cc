/*
 * Runs one simulator child in a temporary directory that holds its standard error. The destructor
 * asks a started child to quit and waits for it before deleting the directory.
 */
#include "session.h"

#include <stdlib.h>

SimSession::~SimSession() {
    if (started_) {
        ask("quit", 5000);
        sim_.wait(5000);
    }
    if (!dir_.empty()) xh::run({"rm", "-rf", dir_});
}

SimSession::SimSession() {
    char t[] = "/tmp/rondel-session.XXXXXX";
    // mkdtemp fills in the X's in place, so t is a writable array. On failure dir_ stays empty,
    // which makes start() refuse.
    if (mkdtemp(t)) dir_ = t;
}

bool SimSession::start(const std::vector<std::string>& opts, const std::vector<std::string>& env) {
    if (dir_.empty()) return false;
    std::vector<std::string> argv =
        xh::fixed_paths_prefix(std::string(SUITE_BUILD_DIR) + "/valo-mounts.txt");
    argv.push_back(std::string(SUITE_BIN_DIR) + "/rondel-sim");
    argv.insert(argv.end(), opts.begin(), opts.end());
    started_ = sim_.spawn(argv, env, true, stderr_path());
    return started_;
}

std::string SimSession::ask(const std::string& cmd, int timeout_ms) {
    std::string line;
    if (!sim_.write_line(cmd) || !sim_.read_line(&line, timeout_ms)) return "(no answer to " + cmd + ")";
    return line;
}
