/*
 * Decides which code page, code set, table path and language the messages work with, and keeps
 * them in fixed-size global buffers. read_settings takes a value from the environment where a
 * variable exists and from a built-in default otherwise; the language can also come from a
 * settings file. For that, get_setting loads the file's text and find_setting picks the value out
 * of the first matching line. The default_ functions compare the buffers with the built-in values,
 * so read_settings has to run before them.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "msg.h"
#include "trace.h"

char codepage_name[kNameSize];
char codeset_name[kNameSize];
char zeb_path[kNameSize];
char msg_template[kNameSize];
char msg_lang[kLangSize];
int settings_read = 0;

namespace {

constexpr size_t kLineMax = 198;           // longer lines are judged on this much
constexpr size_t kSettingsFileMax = 65536;  // a settings file is a few lines

bool is_blank(char c) { return c == ' ' || c == '\t'; }

void copy_setting(char* dest, size_t size, const char* value) {
    std::snprintf(dest, size, "%s", value);
}

}  // namespace

int find_setting(const char* text, size_t len, const char* item, char* buf, size_t size) {
    size_t item_len = std::strlen(item);
    for (size_t pos = 0; pos < len;) {
        const char* nl = static_cast<const char*>(std::memchr(text + pos, '\n', len - pos));
        size_t full = nl ? static_cast<size_t>(nl - (text + pos)) + 1 : len - pos;
        size_t line_len = full;
        // 198 characters and a newline, 199 in all, stay whole. From 199 characters on only the
        // first 198 count, while pos still moves by the full length, so the tail is not taken for
        // a line.
        if (line_len > kLineMax + 1 || (line_len == kLineMax + 1 && !nl)) line_len = kLineMax;
        const char* p = text + pos;
        const char* end = p + line_len;
        pos += full;

        while (p < end && is_blank(*p)) p++;
        if (static_cast<size_t>(end - p) < item_len || std::memcmp(p, item, item_len) != 0)
            continue;
        p += item_len;
        while (p < end && is_blank(*p)) p++;
        if (p == end || *p != '=') continue;
        p++;
        while (p < end && is_blank(*p)) p++;
        // Everything left on the line counts, comment and newline too: with size 40, 38 characters
        // and a newline pass, 39 and a newline do not. This ends the search, and leaves room for
        // the null below.
        if (static_cast<size_t>(end - p) >= size) {
            TRACE(T_GENERAL, "Line too long\n");
            return 0;
        }
        size_t n = 0;
        while (p + n < end && !std::strchr(" \t\n\r", p[n]) && p[n] != '\0') n++;
        std::memcpy(buf, p, n);
        buf[n] = '\0';
        TRACE(T_GENERAL, "found %s='%s'\n", item, buf);
        return 1;
    }
    TRACE(T_GENERAL, "Not found\n");
    return 0;
}

int get_setting(const char* file, const char* item, char* buf, size_t size) {
    TRACE(T_GENERAL, "get_setting: file %s item %s\n", file, item);
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO.
    int fd = open(file, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        TRACE(T_GENERAL, "Cannot open file\n");
        return 0;
    }
    std::string text;
    char chunk[4096];
    for (;;) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(chunk, n);
        if (text.size() >= kSettingsFileMax) break;
    }
    close(fd);
    if (size == 0) return 0;
    return find_setting(text.data(), text.size(), item, buf, size);
}

void read_settings() {
    const char* v = std::getenv("CODEPAGE");
    copy_setting(codepage_name, sizeof codepage_name, v ? v : "pc850");
    copy_setting(codeset_name, sizeof codeset_name, "8859");
    v = std::getenv("ZEBPATH");
    copy_setting(zeb_path, sizeof zeb_path, v ? v : kDefaultZebPath);
    copy_setting(msg_template, sizeof msg_template, kMsgTemplate);
    v = std::getenv("LANG");
    char from_file[kLangSize];
    // A LANG that is set but empty still wins over the file.
    if (v) copy_setting(msg_lang, sizeof msg_lang, v);
    else if (get_setting(kLangFile, "LANG", from_file, sizeof from_file))
        copy_setting(msg_lang, sizeof msg_lang, from_file);
    else copy_setting(msg_lang, sizeof msg_lang, "En");
    settings_read = 1;
}

int default_msg_template() { return std::strcmp(msg_template, kMsgTemplate) == 0; }
int default_zeb_path() { return std::strcmp(zeb_path, kDefaultZebPath) == 0; }
