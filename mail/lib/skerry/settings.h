// Process-wide settings of the mail system and the records the tailoring
// builds. skerry_init fills them once; everything else only reads them.
// Text settings given in the tailoring file point into its text, which is
// kept for the life of the process.
#pragma once

#include <cstdint>

// Lookups that return a record return it, or one of these in its place.
template <class T> inline T *sk_notfound() {
    return reinterpret_cast<T *>(intptr_t{-1});
}
template <class T> inline T *sk_tryagain() {
    return reinterpret_cast<T *>(intptr_t{-2});
}
// 0 for a record (or none), -1 not found, -2 no answer now.
inline int sk_code(const void *p) {
    intptr_t v = reinterpret_cast<intptr_t>(p);
    return v == -1 || v == -2 ? static_cast<int>(v) : 0;
}

struct SkProgram {
    const char *name;
    const char *path; // relative to mcmddir for its users
};

// Table record flags. The low three bits are the source.
enum {
    TB_SRC = 0x07,
    TB_FILE = 0x00,
    TB_NS = 0x01,
    TB_DOMAIN = 0x08,
    TB_CHANNEL = 0x10,
    TB_PARTIAL = 0x40,
    TB_ABORT = 0x80,
    TB_ROUTE = 0x100,
};

struct Table {
    const char *tb_name;
    const char *tb_show;
    const char *tb_file;
    int tb_fp; // set to 0 by the tailoring; not used by the library
    int tb_pos;
    int tb_flags;
};

struct DmTable {
    const char *dm_name;
    const char *dm_domain; // the "dmn" value; empty for the root
    const char *dm_show;
    Table *dm_table;
};

enum { AL_TRUSTED = 1, AL_NOBYPASS = 2, AL_PUBLIC = 4 };
struct Alias {
    int al_flags;
    Table *al_table;
    Alias *al_next;
};

// Channel access flags.
enum {
    CH_BAK = 0x01,
    CH_PSV = 0x02,
    CH_IMM = 0x08,
    CH_PICK = 0x10,
    CH_SEND = 0x20,
    CH_HOST = 0x80,
};

struct Channel {
    const char *ch_name;
    const char *ch_show;
    Table *ch_table;
    const char *ch_queue;
    unsigned char ch_access;
    const char *ch_progtype; // program
    const char *ch_lname;
    const char *ch_ldomain;
    const char *ch_host;
    const char *ch_login;
    unsigned char ch_poll;
    const char *ch_trans;
    const char *ch_script;
    Table *ch_outsrc;
    Table *ch_insrc;
    Table *ch_outdest;
    Table *ch_indest;
    Table *ch_known;
    const char *ch_confstr;
    int ch_apout; // address style
    unsigned char ch_auth;
    int ch_reserved;
    int ch_ttl; // seconds
    const char *ch_logfile;
    int ch_loglevel;
};

constexpr int kMaxTables = 30;
constexpr int kMaxDomains = 20;
constexpr int kMaxChannels = 20;

// Null-terminated lists in tailoring order.
extern Table *tb_list[kMaxTables + 1];
extern DmTable *dm_list[kMaxDomains + 1];
extern Channel *ch_list[kMaxChannels + 1];
extern Channel *ch_active[kMaxChannels + 1];
extern Alias *al_list;

extern const char *authrequest;
extern int maddid;
extern const char *maddrq;
extern const char *mchndir;
extern const char *mcmddir;
extern const char *mdbm;
extern SkProgram mdeliver;
extern const char *mdflchan;
extern const char *mdlv;
extern const char *mdlvrdir;
extern int mfailtime;
extern const char *mlckdir;
extern const char *mldomain;
extern int mlistsize;
extern const char *mlname; // also set by mlochost
extern const char *mlocmachine;
extern const char *mlogdir;
extern const char *mlogin;
extern int mmailid;
extern int mmaxhops;
extern int mmaxsort;
extern const char *mmbxname;
extern const char *mmbxpref;
extern int mmbxprot;
extern const char *mmbxsuff;
extern const char *mmsgq;
extern const char *mphsdir;
extern SkProgram mpkup;
extern const char *mquedir;
extern int mqueprot;
extern const char *msig;
extern int msleep;
extern SkProgram msubmit;
extern const char *msupport;
extern const char *mtbldir;
extern const char *mtmpt; // also set by mtempt
extern SkProgram mv6mail;
extern int mwarntime;
extern const char *niquedir;
extern const char *uuname;
extern const char *uuxstr;

// Derived at the end of skerry_init; owned by the library.
extern char *mlfullname;   // mlname.mldomain
extern char *mlocfullname; // mlocmachine.mlname.mldomain, else mlfullname

// The table record of that name, compared regardless of case, else
// sk_notfound.
Table *tb_nm2struct(const char *name);

// Puts every setting and list back to its built-in default (the state before
// skerry_init); records made by an earlier reading are left to the process.
void settings_defaults();
