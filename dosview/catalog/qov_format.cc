/*
 * Turns a message text with %1 to %9 into finished text. A list of printf conversions is cut into
 * pieces, each piece is checked against the kind of its argument and converted on its own, and the
 * results replace the placeholders. The text itself is never used as a printf format. The pieces
 * and the output buffer are file-scope state that later calls overwrite.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qov.h"

namespace {

constexpr int kMaxPieces = 9;

std::string pieces[kMaxPieces];  // the converted arguments of the last call

char* out_buf = nullptr;  // the library's output buffer
size_t out_cap = 0;

// The first snprintf only measures; the second needs room for its NUL, which the resize then
// drops. The type of value must match the conversion, which the kind check in qov_format ensures.
template <typename T>
std::string format_piece(const std::string& piece, T value) {
    int n = std::snprintf(nullptr, 0, piece.c_str(), value);
    if (n < 0) return "Invalid";
    std::string s(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(&s[0], s.size(), piece.c_str(), value);
    s.resize(n);
    return s;
}

std::string convert(const std::string& piece, QovArgKind kind, const QovArg& a) {
    switch (kind) {
    case QOV_ARG_INT: return format_piece(piece, static_cast<int>(a.i));
    case QOV_ARG_LONG: return format_piece(piece, static_cast<long>(a.i));
    case QOV_ARG_LLONG: return format_piece(piece, a.i);
    case QOV_ARG_DOUBLE: return format_piece(piece, a.d);
    case QOV_ARG_STRING: return format_piece(piece, a.s ? a.s : "<NIL>");
    default: return "Invalid";
    }
}

bool place(char* buf, size_t size, const std::string& text) {
    if (!buf) {
        if (text.size() + 1 > out_cap) {
            size_t cap = (text.size() + 1 + 511) / 512 * 512;
            // The result goes to p first, so on failure the old buffer is still held.
            char* p = static_cast<char*>(std::realloc(out_buf, cap));
            if (!p) {
                qov_errno = QOV_ENOMEM;
                return false;
            }
            out_buf = p;
            out_cap = cap;
        }
        std::memcpy(out_buf, text.c_str(), text.size() + 1);
        return true;
    }
    // Must come before size - 1, which would wrap for 0.
    if (size == 0) {
        qov_errno = QOV_ETOOBIG;
        return false;
    }
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buf, text.data(), n);
    buf[n] = '\0';
    if (text.size() > size - 1) {
        qov_errno = QOV_ETOOBIG;
        return false;
    }
    return true;
}

}  // namespace

// The last character is taken as the conversion, and what is left between the precision and it may
// only be h or l. So "%dabc" ends in c with "dab" left over and gives QOV_ARG_NONE.
QovArgKind qov_conversion_kind(const char* piece, size_t len) {
    if (!piece || len < 2 || piece[0] != '%') return QOV_ARG_NONE;
    char conv = piece[len - 1];
    size_t i = 1, end = len - 1;
    while (i < end && std::strchr("-+ #0", piece[i])) i++;
    while (i < end && piece[i] >= '0' && piece[i] <= '9') i++;
    if (i < end && piece[i] == '.') {
        i++;
        while (i < end && piece[i] >= '0' && piece[i] <= '9') i++;
    }
    std::string length(piece + i, end - i);
    if (length.find_first_not_of("hl") != std::string::npos) return QOV_ARG_NONE;
    bool plain = length.empty();
    if (std::strchr("EGefg", conv))
        return plain || length == "l" ? QOV_ARG_DOUBLE : QOV_ARG_NONE;
    if (conv == 'c') return plain ? QOV_ARG_INT : QOV_ARG_NONE;
    if (conv == 's') return plain ? QOV_ARG_STRING : QOV_ARG_NONE;
    if (std::strchr("Xdioux", conv)) {
        if (plain || length == "h" || length == "hh") return QOV_ARG_INT;
        if (length == "l") return QOV_ARG_LONG;
        if (length == "ll") return QOV_ARG_LLONG;
    }
    return QOV_ARG_NONE;
}

const char* qov_format(char* buf, size_t size, const char* text, const char* conv,
                       const QovArg* args, int nargs) {
    int npieces = 0, next = 0;
    const char* p = conv ? std::strchr(conv, '%') : nullptr;
    while (p && npieces < kMaxPieces) {
        const char* q = std::strchr(p + 1, '%');
        size_t len = q ? static_cast<size_t>(q - p) : std::strlen(p);
        QovArgKind kind = qov_conversion_kind(p, len);
        std::string& out = pieces[npieces++];
        if (kind == QOV_ARG_NONE) {
            out = "Invalid";
        } else if (next >= nargs || args[next].kind != kind) {
            // A missing or mismatched argument is never read as another type.
            out = "Invalid";
            // A mismatched argument is used up, so later pieces still line up with theirs; a piece
            // of unknown kind uses up none.
            if (next < nargs) next++;
        } else {
            out = convert(std::string(p, len), kind, args[next++]);
        }
        p = q;
    }

    // Built apart from the output, so text may point into the buffer returned by the previous
    // call.
    std::string result;
    for (const char* t = text ? text : ""; *t; t++) {
        if (*t != '%') {
            result += *t;
            continue;
        }
        if (!*++t) break;
        int n = *t - '0';
        // The bound hides pieces left from an earlier call: with two pieces, %7 yields just 7.
        if (n >= 1 && n <= npieces) result += pieces[n - 1];
        else result += *t;
    }
    if (!place(buf, size, result)) return nullptr;
    return buf ? buf : out_buf;
}
