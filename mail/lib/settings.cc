/*
 * Holds the process-wide settings and the lists of tables, domains, channels and aliases as plain
 * globals. A static object fills them with defaults before main starts, so code run from main
 * finds usable values even if nothing else sets them. Lookups by table name then walk the shared
 * table list.
 */
#include "skerry/settings.h"

#include <cstdint>
#include <cstdlib>

#include "skerry/log.h"
#include "skerry/text.h"

// The extra slot in each array leaves room for a closing null after a full list; tb_nm2struct
// depends on it to stop.
Table *tb_list[kMaxTables + 1];
DmTable *dm_list[kMaxDomains + 1];
Channel *ch_list[kMaxChannels + 1];
Channel *ch_active[kMaxChannels + 1];
Alias *al_list;

const char *authrequest;
int maddid;
const char *maddrq;
const char *mchndir;
const char *mcmddir;
const char *mdbm;
SkProgram mdeliver;
const char *mdflchan;
const char *mdlv;
const char *mdlvrdir;
int mfailtime;
const char *mlckdir;
const char *mldomain;
int mlistsize;
const char *mlname;
const char *mlocmachine;
const char *mlogdir;
const char *mlogin;
int mmailid;
int mmaxhops;
int mmaxsort;
const char *mmbxname;
const char *mmbxpref;
int mmbxprot;
const char *mmbxsuff;
const char *mmsgq;
const char *mphsdir;
SkProgram mpkup;
const char *mquedir;
int mqueprot;
const char *msig;
int msleep;
SkProgram msubmit;
const char *msupport;
const char *mtbldir;
const char *mtmpt;
SkProgram mv6mail;
int mwarntime;
const char *niquedir;
const char *uuname;
const char *uuxstr;
char *mlfullname;
char *mlocfullname;

// Installation values: the mail system's own account and this host's names.
void settings_defaults() {
    // The text settings point at string literals, so code that replaces one must not free or write
    // through the old pointer.
    authrequest = "skerry-request";
    maddid = 0;
    maddrq = "addr/";
    mchndir = "/usr/norvane/skerry/chans";
    mcmddir = "/usr/norvane/skerry/sbin";
    mdbm = "/usr/norvane/skerry/table/skerrydbm";
    mdeliver = {"deliver", "deliver"};
    mdflchan = "local";
    mdlv = ".maildelivery";
    mdlvrdir = "/var/mail";
    mfailtime = 252;
    mlckdir = "/tmp/skerry";
    mldomain = "localdomain";
    mlistsize = 12;
    mlname = "localhost";
    mlocmachine = "";
    mlogdir = "/usr/norvane/skerry/log";
    mlogin = "skerry";
    mmailid = 0;
    mmaxhops = 20;
    mmaxsort = 300;
    mmbxname = nullptr;
    mmbxpref = "\001\001\001\001\n";
    // The leading zero makes this octal, as with mqueprot: 0600 is 384 in decimal.
    mmbxprot = 0600;
    mmbxsuff = "\001\001\001\001\n";
    mmsgq = "msg/";
    mphsdir = "/usr/norvane/skerry/log/phase";
    mpkup = {"pickup", "deliver"};
    mquedir = "/usr/norvane/skerry/lock/home";
    mqueprot = 0700;
    msig = "Mail System (SKERRY)";
    msleep = 600;
    msubmit = {"submit", "submit"};
    msupport = "skerry-support";
    mtbldir = "/usr/norvane/skerry/table";
    mtmpt = "tmp/";
    mv6mail = {"skerrymail", "v6mail"};
    mwarntime = 60;
    niquedir = "/usr/spool/jntmail";
    uuname = "tailorme";
    uuxstr = "uux - -r";
    mlfullname = nullptr;
    mlocfullname = nullptr;
    // Clears every slot, the closing one included, through a reference to the element. The records
    // pointed to are not freed, so calling this again after lists are filled drops them.
    for (Table *&t : tb_list)
        t = nullptr;
    for (DmTable *&d : dm_list)
        d = nullptr;
    for (Channel *&c : ch_list)
        c = nullptr;
    for (Channel *&c : ch_active)
        c = nullptr;
    al_list = nullptr;
}

namespace {
// Its constructor runs during static initialization; static constructors in other source files
// have no guaranteed order relative to it and should not rely on these values.
struct Defaults {
    Defaults() { settings_defaults(); }
} defaults;
} // namespace

Table *tb_nm2struct(const char *name) {
    lg_log(logptr, LLOG_BTR, "tb_nm2struct(%s)", name ? name : "(null)");
    // Stops at the first null, so entries must be stored without gaps; of two tables with the same
    // name, the earlier one is returned.
    for (Table **t = tb_list; *t; t++)
        if (ci_same((*t)->tb_name, name))
            return *t;
    return sk_notfound<Table>();
}
