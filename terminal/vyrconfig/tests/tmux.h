// A private tmux server with one 80x24 window running a command, for
// reading a curses program's screen and typing at it.
#pragma once

#include <string>
#include <vector>

#include "xharness.h"

struct Tmux {
    std::string socket;
    explicit Tmux(const std::string& dir) : socket(dir + "/tmux.sock") {}
    bool started = false;
    ~Tmux() {
        if (started) xh::run({"sh", "-c", "tmux -S '" + socket + "' kill-server 2>/dev/null"});
    }

    std::string tmux(std::vector<std::string> args, int* status = nullptr) {
        args.insert(args.begin(), {"tmux", "-f", "/dev/null", "-S", socket});
        return xh::run(args, status);
    }
    bool start(const std::string& command) {
        int st = -1;
        tmux({"new-session", "-d", "-x", "80", "-y", "24", command}, &st);
        started = st == 0;
        return started;
    }
    // The screen's text; with `attrs`, with its attribute sequences (the
    // character-set shifts left out).
    std::string screen(bool attrs = false) {
        if (!attrs) return tmux({"capture-pane", "-p"});
        std::string s = tmux({"capture-pane", "-p", "-e"}), out;
        for (char c : s)
            if (c != '\x0e' && c != '\x0f') out += c;
        return out;
    }
    void keys(const std::vector<std::string>& ks) {
        for (const std::string& k : ks) tmux({"send-keys", k});
    }
    // Waits until the screen holds `text`.
    bool shows(const std::string& text, bool attrs = false, int timeout_ms = 10000) {
        return xh::eventually(timeout_ms,
                              [&] { return screen(attrs).find(text) != std::string::npos; });
    }
};
