/*
 * Runs child programs and a private X server for a test, exchanges lines with the children over
 * pipes and reads windows back as pixels. Child forks in spawn(); after that wait() and running()
 * share the reaping, so whichever sees the end first stores the status and sets the pid to -1.
 * Xvfb::start() must succeed before dpy() can connect. The window lookups poll through
 * eventually(), since a program maps its windows in its own time, and give 0 when the time is out.
 */
#include "xharness.h"

#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace xh {

// Monotonic, so a change of the system's date cannot stretch or cut a time-out.
static long now_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

// The condition comes before the clock, so it runs at least once even with a time-out of 0. A slow
// condition can overrun the time, as the clock is read only between calls.
bool eventually(int timeout_ms, const std::function<bool()>& cond) {
    long end = now_ms() + timeout_ms;
    for (;;) {
        if (cond()) return true;
        if (now_ms() > end) return false;
        usleep(20000);
    }
}

// Ends the child in steps: SIGTERM, up to 2 s to clean up, then SIGKILL, which it cannot ignore. A
// negative result from wait() means time-out here, as a reaped status is 0 or more.
Child::~Child() {
    close_input();
    if (out_fd_ >= 0) close(out_fd_);
    if (running()) {
        ::kill(pid_, SIGTERM);
        if (wait(2000) < 0) {
            ::kill(pid_, SIGKILL);
            wait(2000);
        }
    }
}

bool Child::spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                  bool pipes, const std::string& err_path) {
    Spawn s;
    s.argv = argv;
    s.env = env;
    s.pipes = pipes;
    s.err_path = err_path;
    return spawn(s);
}

static void redirect(const std::string& path, int fd) {
    if (path.empty()) return;
    int f = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (f >= 0) dup2(f, fd);
}

// True means the fork worked, not that the program runs: a failed chdir shows later as exit status
// 126, a failed exec as 127.
bool Child::spawn(const Spawn& s) {
    // A child that has ended must not take the test with it when it is
    // written to.
    signal(SIGPIPE, SIG_IGN);
    int in[2] = {-1, -1}, out[2] = {-1, -1};
    // Close-on-exec keeps the test's ends out of this and later children, where a stray copy of a
    // write end would hold off end of file for the reader.
    if (s.pipes && (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)) return false;
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
        // The program under test runs as a user starts it, where writing to
        // a closed pipe raises SIGPIPE.
        signal(SIGPIPE, SIG_DFL);
        if (s.pipes) {
            dup2(in[0], 0);
            dup2(out[1], 1);
        }
        // After the pipes, so an out_path takes standard output away from the pipe. Before the
        // chdir, so relative paths count from the test's own directory.
        redirect(s.out_path, 1);
        redirect(s.err_path, 2);
        for (const std::string& e : s.env) {
            if (!e.empty() && e[0] == '-') {
                unsetenv(e.c_str() + 1);
                continue;
            }
            // Splits at the first '=': "A=b=c" sets A to "b=c". An entry without one is passed
            // over.
            size_t eq = e.find('=');
            if (eq != std::string::npos) setenv(e.substr(0, eq).c_str(), e.c_str() + eq + 1, 1);
        }
        if (!s.cwd.empty() && chdir(s.cwd.c_str()) != 0) _exit(126);
        std::vector<char*> av;
        for (const std::string& a : s.argv) av.push_back(const_cast<char*>(a.c_str()));
        av.push_back(nullptr);
        execvp(av[0], av.data());
        _exit(127);
    }
    if (s.pipes) {
        // The child has its own copies. While this process held out[1], read_line() would not see
        // end of file when the child ends.
        close(in[0]);
        close(out[1]);
        in_fd_ = in[1];
        out_fd_ = out[0];
    }
    return true;
}

// Returns lines from buf_ and reads more only when it holds no full one. After reading "ab\ncd" it
// gives "ab" and keeps "cd" for a later call, so a time-out loses nothing.
bool Child::read_line(std::string* line, int timeout_ms) {
    long end = now_ms() + timeout_ms;
    for (;;) {
        size_t nl = buf_.find('\n');
        if (nl != std::string::npos) {
            *line = buf_.substr(0, nl);
            buf_.erase(0, nl + 1);
            return true;
        }
        long left = end - now_ms();
        if (left <= 0 || out_fd_ < 0) return false;
        pollfd p = {out_fd_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        char b[4096];
        ssize_t n = read(out_fd_, b, sizeof b);
        if (n <= 0) return false;
        buf_.append(b, static_cast<size_t>(n));
    }
}

bool Child::write_line(const std::string& line) {
    if (in_fd_ < 0) return false;
    std::string l = line + "\n";
    return write(in_fd_, l.data(), l.size()) == static_cast<ssize_t>(l.size());
}

void Child::close_input() {
    if (in_fd_ >= 0) close(in_fd_);
    in_fd_ = -1;
}

// Polls with WNOHANG every 10 ms, as a blocking waitpid has no time-out. Once the child is reaped,
// later calls return the stored status.
int Child::wait(int timeout_ms) {
    if (pid_ <= 0) return status_;
    long end = now_ms() + timeout_ms;
    for (;;) {
        int st;
        pid_t r = waitpid(pid_, &st, WNOHANG);
        if (r == pid_) {
            // A child ended by SIGTERM (15) gives 143.
            status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            pid_ = -1;
            return status_;
        }
        if (now_ms() > end) return -1;
        usleep(10000);
    }
}

void Child::kill(int sig) {
    // After reaping, pid_ is -1, and kill(-1) would signal every process the test may signal.
    if (pid_ > 0) ::kill(pid_, sig);
}

bool Child::running() {
    if (pid_ <= 0) return false;
    int st;
    pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
        // Reaped here: keep its status for wait().
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        pid_ = -1;
    }
    return r == 0;
}

std::string slurp(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string run(const std::vector<std::string>& argv, int* status,
                const std::vector<std::string>& env) {
    Child c;
    if (!c.spawn(argv, env, true)) return "";
    c.close_input();
    std::string out, line;
    while (c.read_line(&line, 30000)) out += line + "\n";
    // Only after the output is read: a command that fills the pipe blocks until someone empties
    // it.
    int st = c.wait(30000);
    if (status) *status = st;
    return out;
}

bool Xvfb::start(const std::vector<std::string>& extra, const std::string& screen) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    std::vector<std::string> argv = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten",
                                     "tcp", "-screen", "0", screen};
    argv.insert(argv.end(), extra.begin(), extra.end());
    // The descriptor must survive exec, so spawn by hand.
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 1);
        dup2(devnull, 2);
        std::vector<char*> av;
        for (const std::string& a : argv) av.push_back(const_cast<char*>(a.c_str()));
        av.push_back(nullptr);
        execvp("Xvfb", av.data());
        _exit(127);
    }
    // With our copy closed, a server that dies early ends the read below with end of file rather
    // than a 15 s wait.
    close(fds[1]);
    // Collects the digits up to the newline: "7\n" makes the display ":7".
    std::string num;
    char c;
    pollfd p = {fds[0], POLLIN, 0};
    while (poll(&p, 1, 15000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') num += c;
    close(fds[0]);
    if (num.empty()) {
        ::kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return false;
    }
    server_pid_ = pid;
    display_ = ":" + num;
    return true;
}

void Xvfb::stop() {
    // Our connection goes first: Xlib ends the whole process when it finds the server gone.
    if (dpy_) XCloseDisplay(dpy_);
    dpy_ = nullptr;
    if (server_pid_ > 0) {
        ::kill(server_pid_, SIGTERM);
        waitpid(server_pid_, nullptr, 0);
    }
    server_pid_ = -1;
}

Display* Xvfb::dpy() {
    if (!dpy_) dpy_ = XOpenDisplay(display_.c_str());
    return dpy_;
}

static bool class_is(Display* dpy, Window w, const char* cls) {
    XClassHint h = {nullptr, nullptr};
    if (!XGetClassHint(dpy, w, &h)) return false;
    bool ok = h.res_class && std::strcmp(h.res_class, cls) == 0;
    XFree(h.res_name);
    XFree(h.res_class);
    return ok;
}

// Looks at the root's direct children only, so a client inside a window manager's frame needs
// find_client(). XQueryTree lists from the bottom of the stack, so the lowest match wins.
Window find_window_if(Display* dpy, const std::function<bool(Window)>& match, int timeout_ms) {
    Window found = 0;
    eventually(timeout_ms, [&] {
        Window root, parent, *kids = nullptr;
        unsigned n = 0;
        XSync(dpy, False);
        if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &kids, &n)) return false;
        // Toolkits leave unmapped helper windows of the same name about.
        for (unsigned i = 0; i < n && !found; i++) {
            XWindowAttributes a;
            if (match(kids[i]) && XGetWindowAttributes(dpy, kids[i], &a) &&
                a.map_state == IsViewable)
                found = kids[i];
        }
        if (kids) XFree(kids);
        return found != 0;
    });
    return found;
}

Window find_window(Display* dpy, const char* cls, int timeout_ms) {
    return find_window_if(dpy, [&](Window w) { return class_is(dpy, w, cls); }, timeout_ms);
}

bool wait_mapped(Display* dpy, Window w, int timeout_ms) {
    return eventually(timeout_ms, [&] {
        XWindowAttributes a;
        return XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable;
    });
}

// Keeps the low 24 bits of each pixel: 0xff112233 becomes 0x112233. The caller still owns `xi`.
Image to_image(XImage* xi) {
    Image img;
    img.width = xi->width;
    img.height = xi->height;
    img.pixels.resize(static_cast<size_t>(img.width) * img.height);
    for (int y = 0; y < img.height; y++)
        for (int x = 0; x < img.width; x++)
            img.pixels[static_cast<size_t>(y) * img.width + x] =
                static_cast<uint32_t>(XGetPixel(xi, x, y) & 0xffffff);
    return img;
}

// An empty Image (0 x 0) stands for failure. XGetImage raises BadMatch unless the window is
// viewable and wholly on the screen, and Xlib's default handler ends the process on it.
Image grab(Display* dpy, Window w) {
    XWindowAttributes a;
    XSync(dpy, False);
    if (!XGetWindowAttributes(dpy, w, &a)) return Image();
    XImage* xi = XGetImage(dpy, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!xi) return Image();
    Image img = to_image(xi);
    XDestroyImage(xi);
    return img;
}

bool save_png(const std::string& display, Window w, const std::string& path) {
    std::string xwd = path + ".xwd";
    int st = -1;
    run({"xwd", "-silent", "-display", display, "-id", std::to_string(w), "-out", xwd}, &st);
    if (st != 0) return false;
    run({"convert", xwd, path}, &st);
    unlink(xwd.c_str());
    return st == 0;
}

std::vector<std::string> fixed_paths_prefix(const std::string& mounts_file) {
    std::vector<std::string> w = {std::string(SUITE_SOURCE_DIR) + "/testing/nsrun/nsrun"};
    std::ifstream f(mounts_file);
    std::string line;
    while (std::getline(f, line)) {
        std::istringstream in(line);
        // Takes the first two words of a line and skips lines with fewer: "out/a /usr/a" adds
        // --bind out/a /usr/a.
        std::string src, dst;
        if (in >> src >> dst) w.insert(w.end(), {"--bind", src, dst});
    }
    w.push_back("--");
    return w;
}

}  // namespace xh
