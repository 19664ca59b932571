/*
 * Turns reply codes into printable names and ends the process on a fatal error. A code missing
 * from the fixed table is written into one shared static buffer, and abend puts the resulting name
 * at the head of the message it sends to the current log and to standard error.
 */
#include "skerry/reply.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "skerry/log.h"

namespace {
struct CodeName {
    int code;
    const char *name;
};
const CodeName kNames[] = {
    {RP_DONE, "DONE"}, {RP_OK, "OK"},       {RP_DOK, "DOK"},   {RP_MOK, "MOK"},   {RP_MAST, "MAST"},
    {RP_SLAV, "SLAV"}, {RP_AOK, "AOK"},     {RP_HOK, "HOK"},   {RP_AGN, "AGN"},   {RP_TIME, "TIME"},
    {RP_NOOP, "NOOP"}, {RP_EOF, "EOF"},     {RP_NET, "NET"},   {RP_BHST, "BHST"}, {RP_DHST, "DHST"},
    {RP_NIO, "NIO"},   {RP_NS, "NS"},       {RP_FIO, "FIO"},   {RP_FCRT, "FCRT"}, {RP_FOPN, "FOPN"},
    {RP_LIO, "LIO"},   {RP_LOCK, "LOCK"},   {RP_HUH, "HUH"},   {RP_NCMD, "NCMD"}, {RP_PARM, "PARM"},
    {RP_UCMD, "UCMD"}, {RP_MECH, "MECH"},   {RP_NO, "NO"},     {RP_PROT, "PROT"}, {RP_RPLY, "RPLY"},
    {RP_USER, "USER"}, {RP_NAUTH, "NAUTH"}, {RP_NDEL, "NDEL"},
};
char illegal_name[] = "*** Illegal:  0000";
} // namespace

const char *rp_name(int code) {
    for (const CodeName &c : kNames)
        if (c.code == code)
            return c.name;
    // The last three characters carry the code's three octal digits.
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03o", static_cast<unsigned>(code) & 0777);
    // Overwrites bytes 15 to 17 of the 19-byte array, leaving the "0" before them and the closing
    // NUL, so code 0377 reads "*** Illegal:  0377".
    std::memcpy(illegal_name + sizeof illegal_name - 4, digits, 3);
    return illegal_name;
}

void abend(int code, const char *format, const char *a1, const char *a2, const char *a3) {
    if (!rp_isbad(code)) {
        lg_close(logptr);
        std::exit(201);
    }
    std::fflush(stdout);
    char fmt[256];
    // "%%s" comes out as "%s": name fills that first conversion and a1 to a3 fill the caller's
    // own, so format may hold at most three, all of them %s.
    std::snprintf(fmt, sizeof fmt, "err [ ABEND (%%s) ] %s\n", format ? format : "");
    const char *name = rp_name(code);
    lg_err(logptr, LLOG_FAT, fmt, name, a1, a2, a3);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::fprintf(stderr, fmt, name, a1, a2, a3);
#pragma GCC diagnostic pop
    std::fflush(stdout);
    std::fflush(stderr);
    std::abort();
}
