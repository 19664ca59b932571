// Reading the tailoring file and its entry handlers.
#pragma once

#include <cstddef>

// The one tailoring file of the mail system.
extern const char *const kTailorFile; // "/usr/norvane/skerry/skerrytailor"

// Configures the library; called once, first thing. name (or "???") is used
// for the log tag. A missing or unreadable file or a syntax error is fatal.
void skerry_init(const char *name);

// Reads the entries of tailoring text in place (size bytes and a NUL after
// them); the settings point into text afterwards, so it must stay. -1 (errno
// E2BIG) when an entry has too many fields; reading stops there.
int tai_read(char *text, size_t size);

// Entry handlers. m_tai and dial_tai take the whole entry (argv[0] the
// keyword, or the "=" marker of a keyword written key=value); the others take
// the values after the keyword. They return 1 (taken), 0 (not theirs) or -1
// (error, already logged).
int m_tai(int argc, char **argv);
int dial_tai(int argc, char **argv);
int tb_tai(int argc, char **argv);
int dm_tai(int argc, char **argv);
int al_tai(int argc, char **argv);
int ch_tai(int argc, char **argv);
// A level word or decimal number; -1 for an unknown word.
int tai_llev(const char *value);

// Offered every entry before the library's handlers; none by default.
extern int (*tai_hook)(int argc, char **argv);
