/*
 * Finds the next usable member header in the archive's byte stream. next() holds a six-byte
 * window, has detect_form match it against the header forms and passes a match to try_form, which
 * reads the remaining fields and the name. If that fails, the search goes on through the following
 * bytes until a header parses. A pending pad byte and the last name seen are carried from one call
 * to the next.
 */
#include "reader.h"

#include <cstring>
#include <sys/stat.h>

namespace ostrel {

// The member is filled in after the field, length and terminator checks, so a failed try leaves m
// and pad_pending_ as they were, though the bytes it took are spent.
HeaderReader::Try HeaderReader::try_form(FormKind kind, const uint8_t window[6], Member& m) {
    const HeaderForm& form = header_form(kind);
    std::string word = form.word;
    uint8_t hdr[80];
    std::memcpy(hdr, window, 6);
    size_t rest = form.size - 6;
    if (!b_.take(hdr + 6, rest)) {
        msg_.offset(b_.count() - rest, "Corrupt " + word + " header");
        return TRY_FAILED;
    }
    HeaderFields f;
    if (!parse_header(form, hdr, f)) {
        msg_.offset(b_.count() - rest, "Bad " + word + " header");
        return TRY_FAILED;
    }
    uint64_t ns = f.v[F_NAMESIZE];
    if (ns == 0 || ns > kMaxName) {
        msg_.offset(b_.count() - rest, "Bad " + word + " pathname length");
        return TRY_FAILED;
    }
    // In a padding form a name length of 5 takes 6 bytes, and 6 also takes 6. The array has room
    // for the pad after a name of kMaxName.
    size_t got = static_cast<size_t>(ns + (form.pads ? ns & 1 : 0));
    char name[kMaxName + 2];
    if (!b_.take(name, got)) {
        msg_.offset(b_.count() - got, "Corrupt " + word + " pathname");
        return TRY_FAILED;
    }
    if (name[ns - 1] != '\0') {
        msg_.offset(b_.count() - got, "Bad " + word + " pathname");
        return TRY_FAILED;
    }
    member_from_fields(f, m);
    m.name.assign(name);  // up to the first NUL
    m.target.clear();
    // The pad lies behind data the caller hasn't consumed yet, so it is just noted here and
    // skipped by the following next(). It must be worked out before next() zeroes a symbolic
    // link's size.
    pad_pending_ = form.pads && (m.size & 1);
    return TRY_OK;
}

bool HeaderReader::next(Member& m) {
    for (;;) {
        if (pad_pending_) {
            b_.skip(1);
            pad_pending_ = false;
        }
        uint8_t w[6];
        b_.take(w, 6);
        bool failed = false;
        uint64_t found_at = 0;
        for (;;) {
            int kind = detect_form(w);
            if (kind >= 0) {
                found_at = b_.count() - 6;
                if (try_form(static_cast<FormKind>(kind), w, m) == TRY_OK) break;
                // The magic's bytes are spent: hunting goes on after what
                // the failed header took, not inside it.
                failed = true;
                b_.take(w, 6);
                continue;
            } else if (!failed) {
                // A bad first window means this is no archive, unless hunting was asked for. Later
                // on, bad magic is reported at most once per hunt, because failed then stays true.
                if (!hunt_first_ && b_.count() == 6)
                    msg_.fatal(msg_.archive, "Unrecognizable archive");
                msg_.offset(b_.count() - 6, "Bad magic number");
                if (!last_name_.empty()) msg_.error(last_name_, "May be corrupt");
            }
            failed = true;
            std::memmove(w, w + 1, 5);
            b_.take(w + 5, 1);
        }
        if (failed) {
            msg_.offset(found_at, "Apparently resynchronized");
            msg_.error(m.name, "Continuing");
        }
        if (m.name == kTrailerName) return false;
        last_name_ = m.name;
        if (!normalize_name(m.name)) {
            msg_.error(m.name, "Too many elements");
            b_.skip(m.size);
            continue;
        }
        // The target is stored as the member's data. Its size is checked against the array before
        // reading, and strnlen is used because the data need not end in a NUL.
        if (S_ISLNK(m.mode)) {
            if (m.size > kMaxName) {
                msg_.error(m.name, "Corrupt symbolic link");
                b_.skip(m.size);
                continue;
            }
            char t[kMaxName + 1];
            size_t n = static_cast<size_t>(m.size);
            if (!b_.take(t, n)) {
                msg_.error(m.name, "Corrupt symbolic link");
                continue;
            }
            m.target.assign(t, strnlen(t, n));
            m.size = 0;
        }
        m.name = strip_root(m.name, keep_slash_);
        return true;
    }
}

}  // namespace ostrel
