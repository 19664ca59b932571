/*
 * Runs programs for tests, either to their end over pipes or interactively inside tmux. Each Tmux
 * method starts a short-lived tmux client through run_in, which talks to a private server over a
 * socket in a temporary directory. That directory also holds the output log, the program's pid and
 * its exit status, which are read back as plain files. The waiting methods poll those files or the
 * captured screen through wait_until. start has to come first, as it sets the paths the others
 * rely on.
 */
#include "termkit.h"

#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace tk {

namespace {

int remove_entry(const char* f, const struct stat*, int, struct FTW*) { return std::remove(f); }

// An empty name is what make_temp_dir returns on failure, and there is then nothing to remove.
void remove_tree(const std::string& dir) {
    if (!dir.empty())
        nftw(dir.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

// mkdtemp replaces the six X's in place, so it needs the string's own writable buffer.
std::string make_temp_dir(const char* stem) {
    std::string t = std::string("/tmp/") + stem + ".XXXXXX";
    return mkdtemp(&t[0]) ? t : std::string();
}

int decode_status(int st) { return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st); }

// Inside single quotes the shell treats everything but the quote itself literally, so each quote
// closes the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string shell_quote(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

}  // namespace

Scratch::Scratch() : dir_(make_temp_dir("termkit")) {}
Scratch::~Scratch() { remove_tree(dir_); }

std::string Scratch::put(const std::string& name, const std::string& bytes) const {
    std::string p = path(name);
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
}

std::string Scratch::get(const std::string& name) const { return read_file(path(name)); }

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string rstrip(const std::string& s) {
    size_t e = s.find_last_not_of(' ');
    return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

// Feeds the input and collects both outputs in one poll loop, since reading one output to its end
// first could leave the child blocked on the other's full pipe. The status stays -1 if the pipes
// cannot be made or the child cannot be waited for.
Result run_in(const std::string& cwd, const std::vector<std::string>& argv,
              const std::string& input) {
    Result r;
    int in[2], out[2], err[2];
    if (pipe(in) || pipe(out) || pipe(err))
        return r;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        // The child must drop its copy of in[1] above all: while it held that write end, its own
        // standard input would never end.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            close(fd);
        // Exit status 126 means the directory could not be entered, 127 that the program could not
        // be started.
        if (chdir(cwd.c_str()) != 0)
            _exit(126);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // Writing to a child that has stopped reading then returns an error, handled below, instead of
    // killing the test. The setting applies to the whole process.
    signal(SIGPIPE, SIG_IGN);
    size_t sent = 0;
    if (input.empty()) {
        close(in[1]);
        in[1] = -1;
    }
    std::string* sinks[] = {&r.out, &r.err};
    int open_fds = 2;
    while (open_fds > 0 || in[1] >= 0) {
        // poll ignores negative descriptors, so a finished pipe is set to -1 and the other slots
        // keep their positions.
        pollfd p[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
        // Ten seconds without an event, or a poll error, ends the exchange; descriptors still open
        // are closed after the loop.
        if (poll(p, 3, 10000) <= 0)
            break;
        for (int i = 0; i < 2; i++) {
            if (p[i].fd < 0 || !(p[i].revents & (POLLIN | POLLHUP)))
                continue;
            char buf[4096];
            ssize_t n = read(p[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<size_t>(n));
            } else {
                close(p[i].fd);
                (i == 0 ? out[0] : err[0]) = -1;
                open_fds--;
            }
        }
        if (in[1] >= 0 && (p[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t n = write(in[1], input.data() + sent, input.size() - sent);
            if (n > 0)
                sent += static_cast<size_t>(n);
            // Closing the pipe after the last byte is how the child learns that its input has
            // ended. A failed write gives up on the rest.
            if (n <= 0 || sent == input.size()) {
                close(in[1]);
                in[1] = -1;
            }
        }
    }
    for (int fd : {in[1], out[0], err[0]})
        if (fd >= 0)
            close(fd);
    int st = 0;
    if (waitpid(pid, &st, 0) == pid)
        r.status = decode_status(st);
    return r;
}

// cond is tested before the clock, so it runs at least once even with a timeout of 0.
bool wait_until(int timeout_ms, const std::function<bool()>& cond) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

Tmux::~Tmux() {
    if (socket_.empty())
        return;
    // The server has to be stopped while its socket still exists, because the client reaches it
    // through that path.
    tmux({"kill-server"});
    std::string dir = socket_.substr(0, socket_.rfind('/'));
    remove_tree(dir);
}

std::string Tmux::tmux(const std::vector<std::string>& args, int* status) {
    std::vector<std::string> argv = {"/usr/bin/tmux", "-S", socket_, "-f",
                                     socket_ + ".conf"};
    argv.insert(argv.end(), args.begin(), args.end());
    Result r = run_in("/", argv);
    if (status)
        *status = r.status;
    return r.out;
}

bool Tmux::start(const std::string& cwd, const std::vector<std::string>& argv, int cols,
                 int rows) {
    std::string dir = make_temp_dir("termkit-tmux");
    if (dir.empty())
        return false;
    // The other files sit beside the socket, so the destructor can recover the directory by
    // cutting this path at its last slash.
    socket_ = dir + "/sock";
    log_ = dir + "/output";
    // No status line, so the program has every row; the pane outlives it.
    std::ofstream(socket_ + ".conf") << "set -g status off\n"
                                        "set -g remain-on-exit on\n"
                                        "set -g default-terminal screen\n";
    status_ = dir + "/status";
    pid_ = dir + "/pid";
    // tmux's own record of a dead pane's status proved unreliable: a shell
    // keeps it instead. The inner shell leaves the program's pid and becomes it.
    std::string inner = "echo $$ > " + shell_quote(pid_) + "; exec \"$@\"";
    // The extra "sh" becomes $0 of the inner shell; without it the program's own name would be
    // taken for $0 and be missing from "$@".
    std::string cmd = "sh -c " + shell_quote(inner) + " sh";
    for (const std::string& a : argv)
        cmd += " " + shell_quote(a);
    // The status is written under another name and then renamed, so a reader polling the final
    // name finds either no file or the complete number.
    cmd += "; echo $? > " + shell_quote(status_ + ".new") + " && mv " + shell_quote(status_ + ".new") +
           " " + shell_quote(status_);
    int st = -1;
    tmux({"new-session", "-d", "-x", std::to_string(cols), "-y", std::to_string(rows), "-c", cwd,
          cmd},
         &st);
    if (st != 0)
        return false;
    tmux({"pipe-pane", "-O", "cat >> " + shell_quote(log_)}, &st);
    return st == 0 || !read_file(status_).empty();  // a program that has ended has no output to copy
}

void Tmux::keys(const std::vector<std::string>& names) {
    std::vector<std::string> args = {"send-keys"};
    args.insert(args.end(), names.begin(), names.end());
    tmux(args);
}

// With -l the text is not looked up as key names, so "Enter" types five letters; "--" lets the
// text begin with a dash.
void Tmux::type(const std::string& text) { tmux({"send-keys", "-l", "--", text}); }

std::vector<std::string> Tmux::screen() { return capture(false); }

// "-S -" starts the capture at the beginning of the scrollback; without it only the visible screen
// is returned.
std::vector<std::string> Tmux::capture(bool history) {
    std::string out = tmux(history ? std::vector<std::string>{"capture-pane", "-p", "-S", "-"}
                                   : std::vector<std::string>{"capture-pane", "-p"});
    std::vector<std::string> lines;
    std::istringstream in(out);
    std::string l;
    while (std::getline(in, l))
        lines.push_back(rstrip(l));
    return lines;
}

// Rows count from 0, and a row past the captured lines reads as empty.
std::string Tmux::line(int row) {
    std::vector<std::string> s = screen();
    return row < static_cast<int>(s.size()) ? s[row] : std::string();
}

bool Tmux::wait_line(int row, const std::string& text, int timeout_ms) {
    return wait_until(timeout_ms, [&] { return line(row) == rstrip(text); });
}

// Each line is searched by itself, so a text split over two rows is not found. For "Name: " the
// line "Name:" is padded with six blanks and matches.
bool Tmux::wait_text(const std::string& text, int timeout_ms) {
    return wait_until(timeout_ms, [&] {
        // Lines come back without trailing blanks; a text may end in some.
        for (const std::string& l : capture(true))
            if ((l + std::string(text.size(), ' ')).find(text) != std::string::npos)
                return true;
        return false;
    });
}

// Counts over the whole log on each call, so wait_bells takes a running total: after two bells,
// waiting for one more means passing 3.
int Tmux::bells() {
    int n = 0;
    for (char c : read_file(log_))
        n += c == '\a';
    return n;
}

bool Tmux::wait_bells(int n, int timeout_ms) {
    return wait_until(timeout_ms, [&] { return bells() >= n; });
}

std::pair<int, int> Tmux::cursor() {
    std::string s = tmux({"display-message", "-p", "#{cursor_x} #{cursor_y}"});
    // Output that cannot be parsed leaves -1, which matches no real position, so wait_cursor goes
    // on polling.
    int x = -1, y = -1;
    std::sscanf(s.c_str(), "%d %d", &x, &y);
    return {x, y};
}

bool Tmux::wait_cursor(int col, int row, int timeout_ms) {
    return wait_until(timeout_ms, [&] { return cursor() == std::make_pair(col, row); });
}

int Tmux::wait_exit(int timeout_ms) {
    std::string st;
    // The condition stores what it read, so the text parsed below is the same text that ended the
    // wait.
    if (!wait_until(timeout_ms, [&] { return !(st = read_file(status_)).empty(); }))
        return -1;
    return std::atoi(st.c_str());
}

// The inner shell records its pid and then execs the program, which therefore runs under that
// number. The result is 0 if no pid appears within five seconds.
int Tmux::program_pid() {
    std::string pid;
    wait_until(5000, [&] { return !(pid = read_file(pid_)).empty(); });
    return std::atoi(pid.c_str());
}

}  // namespace tk
