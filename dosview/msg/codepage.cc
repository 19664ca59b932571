/*
 * Brings up the conversion tables in a fixed order: the settings give the names, the names give
 * the tables, and the pair is then selected. A missing table is reported through show_message with
 * status 1, which ends the process, so zeb_select can count on both.
 */
#include <cstdlib>
#include <cstring>

#include "msg.h"
#include "trace.h"
#include "zeb.h"

unsigned short CodePage = 850;
ZebTable* codeset_table = nullptr;
ZebTable* codepage_table = nullptr;

// "pc437" gives 437; "437" without the prefix and "pc1252", which is above 999, both give 850.
unsigned short code_page_number(const char* name) {
    if (std::strncmp(name, "pc", 2) != 0) return 850;
    long n = std::strtol(name + 2, nullptr, 10);
    if (n <= 0 || n > 999) return 850;
    return static_cast<unsigned short>(n);
}

void load_code_sets() {
    const char* dot = std::strrchr(msg_lang, '.');
    if (dot) std::snprintf(codeset_name, sizeof codeset_name, "%s", dot + 1);

    codeset_table = zeb_open(codeset_name, zeb_path);
    bool fallback = false;
    if (!codeset_table && std::strcmp(codeset_name, "8859") != 0) {
        // Reported before the name is overwritten, so that the message shows the set that failed.
        // A failed 8859 is not tried twice.
        show_message("CODESET_NS", 0, stderr, "%s%s%s%d", codeset_name, zeb_path, codeset_name,
                     zeb_errno);
        std::snprintf(codeset_name, sizeof codeset_name, "%s", "8859");
        codeset_table = zeb_open(codeset_name, zeb_path);
        fallback = true;
    }
    if (!codeset_table)
        show_message("CODESET_NS", 1, stderr, "%s%s%s%d", codeset_name, zeb_path, codeset_name,
                     zeb_errno);
    if (fallback) show_message("CODESET_USE", 0, stderr, "%s", codeset_name);

    codepage_table = zeb_open(codepage_name, zeb_path);
    if (!codepage_table)
        show_message("CODEPAGE_NS", 1, stderr, "%s%s%s%d", codepage_name, zeb_path, codepage_name,
                     zeb_errno);
}

void init_code_page() {
    read_settings();
    load_code_sets();
    CodePage = code_page_number(codepage_name);
    TRACE(T_GENERAL, "Initial code page = '%d'\n", CodePage);
    if (zeb_select(codeset_table, codepage_table) != 0)
        show_message("BAD_ZEB_SET_TBL", 1, stderr, "%s%s%d", codeset_name, codepage_name,
                     zeb_errno);
}
