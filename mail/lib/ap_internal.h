// Insides of the address parser shared by its files.
#pragma once

#include <string>

enum ApToken {
    APT_END = 0,
    APT_ERROR = 1,
    APT_COMMA = 2,
    APT_AT = 3,
    APT_COLON = 4,
    APT_SEMI = 5,
    APT_COMMENT = 6,
    APT_LANGLE = 7,
    APT_RANGLE = 8,
    APT_WORD = 9,
    APT_INCLUDE = 10,
};

// The next token; words, quoted strings and comments leave their text in text.
int ap_token(std::string *text);

// Input: a text source, started afresh for each parse.
void ap_use_text(const char *text);
// Where the text source stands (push-back included); null at its end.
const char *ap_text_position();
// Readies the current source for a new address.
void ap_restart();

// The depths of open "<" and open groups, kept across addresses.
extern int ap_angle_depth;
extern int ap_group_depth;
