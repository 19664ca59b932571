// The record protocol's bytes, away from any stream.
#include <cstring>

#include "skerry/mm.h"
#include "skerry/reply.h"

// NUL bytes are left out, because a NUL in the stream marks the end of a text.
std::string mm_encode_text(const char *text, size_t length) {
    std::string out;
    if (!text)
        return out;
    out.reserve(length);
    for (size_t i = 0; i < length; i++)
        if (text[i] != '\0')
            out += text[i];
    return out;
}

// "ab" becomes "ab" and a newline. Input that is empty, or holds nothing but NULs, becomes the
// single NUL of the end mark.
std::string mm_encode_record(const char *text, size_t length) {
    std::string out = mm_encode_text(text, length);
    if (out.empty())
        return std::string(1, '\0');
    out += '\n';
    return out;
}

// The buffer needs kMmRecordMax + 1 bytes. A longer record comes in pieces, the rest being left
// for the next call.
int mm_read_record(int (*next)(void *), void *source, char *buffer, int *length) {
    int n = 0;
    bool ended = false;
    while (n < kMmRecordMax) {
        int c = next(source);
        if (c == -2) {
            // Bytes read before an error are handed over first as a record. Only an error with
            // nothing read is reported as RP_LIO.
            if (n == 0)
                return RP_LIO;
            break;
        }
        if (c == -1)
            break;
        if (c == '\n' || c == '\0') {
            ended = true;
            break;
        }
        buffer[n++] = static_cast<char>(c);
    }
    buffer[n] = '\0';
    *length = n;
    if (n == 0)
        return ended ? RP_DONE : RP_EOF;
    return RP_OK;
}

// A leading '*' in the name marks a code that rp_name does not know. Such a code is replaced by
// RP_RPLY in the caller's buffer.
bool mm_check_reply(char *buffer) {
    int code = static_cast<unsigned char>(buffer[0]);
    if (rp_name(code)[0] != '*')
        return true;
    buffer[0] = static_cast<char>(RP_RPLY);
    return false;
}

int mm_span_next(void *span) {
    MmSpan *s = static_cast<MmSpan *>(span);
    return s->at < s->size ? s->data[s->at++] : -1;
}
