/*
 * Turns a filled form into the mail text: compose_message wraps a copy of the body and puts the
 * header before it. Single-line fields pass through one_line on their way into the header, while
 * the body keeps its own newlines.
 */
#include "message.h"

#include <algorithm>

namespace quillon {

void wrap_text(std::string& text, int width) {
    size_t w = size_t(std::max(width, 1));
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl != std::string::npos && nl - pos <= w) {
            pos = nl + 1;
            continue;
        }
        if (nl == std::string::npos && text.size() - pos <= w) return;
        // The last blank at most `w` on: the line before it fits.
        size_t brk = std::string::npos;
        // The bound includes pos + w because the blank itself becomes the newline. With width 5,
        // "aa bb cc" breaks at index 5 and gives "aa bb" and "cc".
        for (size_t i = pos; i <= pos + w && i < text.size(); ++i)
            if (text[i] == ' ') brk = i;
        if (brk == std::string::npos) {
            // A word longer than the line: break at the first blank after
            // it, unless the line ends first.
            size_t blank = text.find(' ', pos + w);
            if (nl != std::string::npos && (blank == std::string::npos || nl < blank)) {
                pos = nl + 1;
                continue;
            }
            if (blank == std::string::npos) return;
            brk = blank;
        }
        text[brk] = '\n';
        pos = brk + 1;
    }
}

std::string one_line(std::string s) {
    std::replace(s.begin(), s.end(), '\r', ' ');
    std::replace(s.begin(), s.end(), '\n', ' ');
    return s;
}

std::string compose_header(const Form& f) {
    std::string who = one_line(f.who);
    std::string h = "To: " + one_line(f.to) + "\n";
    // The empty line after Subject ends the mail header; what follows is body text.
    if (who.empty())
        h += "Subject: ***** Message *****\n\n";
    else
        h += "Subject: ***** Message From " + who + " *****\n\nMessage From " + who + "\n";
    if (!f.of.empty()) h += "Of " + one_line(f.of) + "\n";
    if (!f.phone.empty()) h += "Phone " + one_line(f.phone) + "\n";
    h += "====\n";
    for (const std::string& r : f.remarks) h += r + "\n";
    h += "====\n";
    return h;
}

std::string compose_message(const Form& f, int width) {
    std::string body = f.text;
    // Only the body is wrapped; header lines keep their length.
    wrap_text(body, width);
    return compose_header(f) + body + "\n";
}

}  // namespace quillon
