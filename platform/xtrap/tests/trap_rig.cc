/*
 * Starts Xvfb and trapd with a fresh temporary directory and runs client programs against them,
 * collecting their output and status. start must come first, since the other steps use the
 * directory and display it sets up.
 */
#include "trap_rig.h"

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "rendezvous.h"

TrapRig::~TrapRig() {
    // trapd goes before its server, and both before the directory that holds its socket.
    trapd.kill(SIGTERM);
    trapd.wait(3000);
    xvfb_.stop();
    if (!dir_.empty()) xh::run({"rm", "-rf", dir_});
}

bool TrapRig::start(const std::vector<std::string>& xvfb_extra) {
    char tmpl[] = "/tmp/trap-rig.XXXXXX";
    if (!mkdtemp(tmpl)) return false;
    dir_ = tmpl;
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    return xvfb_.start(xvfb_extra);
}

std::string TrapRig::socket_path() const {
    return xtrap_socket_path(dir_ + "/trapd", xtrap_display_number(display().c_str()));
}

bool TrapRig::start_trapd() {
    if (!trapd.spawn({std::string(SUITE_BIN_DIR) + "/trapd", "-display", display()})) return false;
    struct stat st;
    // The socket's appearance is the sign that trapd is up; spawn only starts the process.
    return xh::eventually(5000, [&] { return stat(socket_path().c_str(), &st) == 0; });
}

ClientRun TrapRig::run(const std::vector<std::string>& argv, const std::string& input) {
    ClientRun r;
    std::vector<std::string> a = argv;
    if (a[0].find('/') == std::string::npos) a[0] = std::string(SUITE_BIN_DIR) + "/" + a[0];
    std::string err = dir_ + "/stderr";
    xh::Child c;
    if (!c.spawn(a, {"DISPLAY=" + display(), "XDG_RUNTIME_DIR=" + dir_}, true, err)) return r;
    std::string rest = input;
    while (!rest.empty()) {
        size_t nl = rest.find('\n');
        std::string line = rest.substr(0, nl);
        c.write_line(line);
        // A final newline adds no empty line: two ended lines are sent as two, not three.
        rest = nl == std::string::npos ? "" : rest.substr(nl + 1);
    }
    // End of input lets a client that reads to the end finish, and with it the loop below.
    c.close_input();
    std::string line;
    while (c.read_line(&line, 10000)) r.out += line + "\n";
    r.status = c.wait(10000);
    r.err = xh::slurp(err);
    return r;
}
