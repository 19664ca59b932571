// The two text splitters of the mail library. Both split in place: fields
// point into text, and a null pointer follows the last.
#pragma once

// Tailoring syntax: fields separated by blank, tab, newline, CR, "#", ",",
// "/", ":", ";" and "|"; double quotes and backslash escapes; key=value gives
// the three fields "=", key, value. delimiters, when given, receives the
// character that ended each field. Returns the number of fields, or -1 with
// errno EINVAL (null text) or E2BIG (more than maximum - 2 fields).
int str2fields(char *text, int maximum, char **fields, char *delimiters);

// Splits at each unquoted delimiter. Returns the number of fields or -1
// (errno EINVAL for a null text, E2BIG for more than maximum - 2 fields).
int Cstr2arg(char *text, int maximum, char **fields, int delimiter);
