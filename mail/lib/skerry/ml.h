// Composing a message and submitting it through the submit program, with
// the helpers it needs: the user's mail id, alias lookups and date texts.
#pragma once

#include <cstdio>
#include <ctime>
#include <string>

// Each returns 0, or -1 on a failure (after which no child runs).
int ml_begin(int mode, int sender_given, const char *from, const char *subject);
int ml_setto();
int ml_setcc();
int ml_rcpt(const char *address);
int ml_endaddr();
int ml_starttext();
int ml_hdr(const char *name, const char *value);
int ml_fromhdr(const char *name, const char *display);
int ml_string(const char *text);
int ml_file(FILE *stream);
int ml_finish(int how); // 0 submits, -1 abandons
int ml_sendone(int mode, int sender_given, const char *from, const char *subject,
               const char *to);
// The phase: 0 no child, 1 idle, 2 headers, 3 body.
int ml_phase();

// The header line "%-10s%s\n"; CR and LF in the value become blanks, so a
// value cannot add header lines or recipients.
std::string ml_header_line(const char *name, const char *value);

// The user's mail id, in a static text; null when the lookup fails.
const char *getmailid(const char *user);

// Looks key up in the alias tables in tailoring order; 0 found (value holds
// kTbValueSize bytes), -1 not found, -2 some table could not answer now.
// flags, when given, receives the flag bits of the table last asked.
int al_lookup(int first, char *key, char *value, int *flags);

// The local time as text (kinds 1, 2, 4; 3 and others the header date).
// buffer holds at least 64 bytes.
char *mk_date(int kind, char *buffer);
char *mk_date_at(int kind, time_t when, char *buffer);
