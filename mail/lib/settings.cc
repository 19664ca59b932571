#include "skerry/settings.h"

Table* tb_list[kMaxTables + 1];
DmTable* dm_list[kMaxDomains + 1];
Channel* ch_list[kMaxChannels + 1];
Channel* ch_active[kMaxChannels + 1];
Alias* al_list;

// Installation values: the mail system's own account and this host's names.
const char* authrequest = "skerry-request";
int maddid = 0;
const char* maddrq = "addr/";
const char* mchndir = "/usr/norvane/skerry/chans";
const char* mcmddir = "/usr/norvane/skerry/sbin";
const char* mdbm = "/usr/norvane/skerry/table/skerrydbm";
SkProgram mdeliver = {"deliver", "deliver"};
const char* mdflchan = "local";
const char* mdlv = ".maildelivery";
const char* mdlvrdir = "/var/mail";
int mfailtime = 252;
const char* mlckdir = "/tmp/skerry";
const char* mldomain = "localdomain";
int mlistsize = 12;
const char* mlname = "localhost";
const char* mlocmachine = "";
const char* mlogdir = "/usr/norvane/skerry/log";
const char* mlogin = "skerry";
int mmailid = 0;
int mmaxhops = 20;
int mmaxsort = 300;
const char* mmbxname = nullptr;
const char* mmbxpref = "\001\001\001\001\n";
int mmbxprot = 0600;
const char* mmbxsuff = "\001\001\001\001\n";
const char* mmsgq = "msg/";
const char* mphsdir = "/usr/norvane/skerry/log/phase";
SkProgram mpkup = {"pickup", "deliver"};
const char* mquedir = "/usr/norvane/skerry/lock/home";
int mqueprot = 0700;
const char* msig = "Mail System (SKERRY)";
int msleep = 600;
SkProgram msubmit = {"submit", "submit"};
const char* msupport = "skerry-support";
const char* mtbldir = "/usr/norvane/skerry/table";
const char* mtmpt = "tmp/";
SkProgram mv6mail = {"skerrymail", "v6mail"};
int mwarntime = 60;
const char* niquedir = "/usr/spool/jntmail";
const char* uuname = "tailorme";
const char* uuxstr = "uux - -r";

char* mlfullname = nullptr;
char* mlocfullname = nullptr;
