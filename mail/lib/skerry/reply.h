// One-byte reply codes of the mail system and the fatal-error exit.
#pragma once

// A code with this bit set is a failure.
constexpr int RP_BAD = 0200;
inline bool rp_isbad(int code) {
    return (code & RP_BAD) != 0;
}

enum {
    RP_DONE = 010,
    RP_OK = 011,
    RP_DOK = 013,
    RP_MOK = 040,
    RP_MAST = 0110,
    RP_SLAV = 0111,
    RP_AOK = 0140,
    RP_HOK = 0141,
    RP_AGN = 0210,
    RP_TIME = 0211,
    RP_NOOP = 0212,
    RP_EOF = 0213,
    RP_NET = 0220,
    RP_BHST = 0221,
    RP_DHST = 0222,
    RP_NIO = 0224,
    RP_NS = 0225,
    RP_FIO = 0250,
    RP_FCRT = 0251,
    RP_FOPN = 0252,
    RP_LIO = 0260,
    RP_LOCK = 0261,
    RP_HUH = 0300,
    RP_NCMD = 0301,
    RP_PARM = 0302,
    RP_UCMD = 0303,
    RP_MECH = 0310,
    RP_NO = 0311,
    RP_PROT = 0320,
    RP_RPLY = 0321,
    RP_USER = 0330,
    RP_NAUTH = 0331,
    RP_NDEL = 0340,
};

// The name of a code. An unknown code's name lives in one static buffer
// that the next unknown code overwrites.
const char *rp_name(int code);

// Fatal error. With a failure code: writes "err [ ABEND (name) ] message" to
// the current log and the standard error stream, then aborts. With any other
// code: closes the current log and exits with status 201.
[[noreturn]] void abend(int code, const char *format, const char *a1 = nullptr,
                        const char *a2 = nullptr, const char *a3 = nullptr);
