// valo's settings, code pages and the one message routine.
#pragma once

#include <cstddef>
#include <cstdio>

struct ZebTable;

// Settings (read_settings). Each is a bounded copy: an overlong value is cut
// to fit and can overflow nothing.
constexpr size_t kNameSize = 1024;  // code page and code set names
constexpr size_t kLangSize = 40;    // language: 39 characters and NUL
extern char codepage_name[kNameSize];   // "pc850", or CODEPAGE
extern char codeset_name[kNameSize];    // "8859", or what follows the language's last "."
extern char zeb_path[kNameSize];        // ZEBPATH, or "/usr/lib/rondel/zeb"
extern char msg_template[kNameSize];    // catalog path template
extern char msg_lang[kLangSize];        // LANG, the LANG item of /etc/default/lang, or "En"
extern int settings_read;

// The session's current code page number (1-999); the DOS widget follows
// the session's code page changes in it.
extern unsigned short CodePage;

// The two tables loaded at start-up.
extern ZebTable* codeset_table;
extern ZebTable* codepage_table;

constexpr const char* kDefaultZebPath = "/usr/lib/rondel/zeb";
constexpr const char* kMsgTemplate = "/usr/lib/rondel/%N/%L.%C";
constexpr const char* kLangFile = "/etc/default/lang";
constexpr const char* kCatalogName = "rondelmsg";
constexpr const char* kCatalogDomain = "DRAVIK.TOVRISK.UNIX";
constexpr const char* kProgramDomain = "DRAVIK.TOVRISK.UNIX.PELLAR";
constexpr const char* kMsgProgram = "valo";  // %1 of every message; names the copy file
constexpr const char* kCopyFile = "/tmp/save_msg.valo";

// Value of `item` in a settings file of "item = value" lines: 1 and the
// value in buf, or 0 when missing or when the first matching line's value
// part does not fit `size`.
int get_setting(const char* file, const char* item, char* buf, size_t size);
// The same over a file's text, for tests and callers that hold the bytes.
int find_setting(const char* text, size_t len, const char* item, char* buf, size_t size);

void read_settings();
void load_code_sets();
// Start-up: settings, the two tables, CodePage and the conversion pair. A
// missing table ends the process with status 10 after its message.
void init_code_page();
// The code page number a name gives: the decimal after "pc", else 850.
unsigned short code_page_number(const char* name);

// Looks `key` up in the user's catalog, fills it from the arguments that
// `format` lists (one printf conversion each, nothing between them; null
// when there are none), writes it to `stream`, the trace and the copy file.
// Status 0 returns; status 1 exits with 10; any other exits with itself.
void show_message(const char* key, int status, FILE* stream, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

int open_messages();
int open_catalog(const char* lang);
// The copy file, opened for appending, or null when there is to be no copy.
FILE* open_copy_file();

// Position of the first `needle` in `hay`; null when either is null or
// empty, or when there is none.
const char* find_text(const char* needle, const char* hay);

// The program-name-filled text of `key`, in the catalog library's buffer.
const char* get_message_text(const char* key);
// Whether the catalog template and the table path are still the built-in ones.
int default_msg_template();
int default_zeb_path();

// Forgets every setting, the open catalog and the first-use flags: tests
// start each case from a fresh process state.
void msg_reset();
