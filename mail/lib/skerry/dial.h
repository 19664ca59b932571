// Dial-out settings of the tailoring file: stored, read by no program here.
#pragma once

struct DialPort {
    const char *dp_name;
    const char *dp_dev;
    const char *dp_type;
    const char *dp_pref;
    const char *dp_suff;
    int dp_mode; // value 4, octal
    const char *dp_extra;
    const char *dp_access;
};

struct DialLine {
    const char *dl_name;
    const char *dl_dev;
    const char *dl_type;
    int dl_speed; // termio speed code
    const char *dl_access;
};

constexpr int kMaxDialPorts = 20;
constexpr int kMaxDialLines = 10;

extern DialPort *dial_ports[kMaxDialPorts + 1];
extern DialLine *dial_lines[kMaxDialLines + 1];
extern const char *dial_acct;
extern const char *dial_deftran;
extern unsigned short dial_badin[8];
extern unsigned short dial_badout[8];

// The termio speed code of a speed name or number; -1 when none matches.
int dial_speed(const char *value);
