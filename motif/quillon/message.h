// The phone message as plain text: the header lines from the form's fields
// and the wrapped message body. No X header here.
#pragma once

#include <string>
#include <vector>

namespace quillon {

struct Form {
    std::string to, who, of, phone;
    std::vector<std::string> remarks;  // labels of the toggles that are set
    std::string text;                  // the message, unwrapped
};

// Wraps `text` in place at `width` columns (at least 1): a blank becomes a
// newline so that no line is longer than `width`, except a word longer than
// that, which is kept whole.
void wrap_text(std::string& text, int width);

// CR and LF become blanks, so a field cannot add a header line.
std::string one_line(std::string s);

// The header (through the second "====" line) for the form.
std::string compose_header(const Form& f);

// The whole message as the mailer reads it.
std::string compose_message(const Form& f, int width);

}  // namespace quillon
