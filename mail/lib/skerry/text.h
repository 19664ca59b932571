// Text helpers of the mail library. Case-insensitive comparisons fold the
// ASCII letters a-z to A-Z and compare every other byte as itself.
#pragma once

#include <cstddef>

constexpr int kPathMax = 128;        // path_dup and resolved names: 127 characters
constexpr int kFieldsTextSize = 256; // result buffer of fields2str

// name itself when it begins with "/", else directory "/" name, cut to size.
char *path_join(const char *name, const char *directory, char *result, size_t size);
// As path_join into a new text of at most 127 characters.
char *path_dup(const char *name, const char *directory);
void get_ids(int *real, int *effective);
bool ci_same(const char *a, const char *b);
bool str_same(const char *a, const char *b);
// The first n characters equal regardless of case; n not positive: whole texts.
bool ci_prefix(const char *a, const char *b, int n);
int ci_order(const char *a, const char *b);
// Offset of the first case-insensitive occurrence of needle in text, or -1.
int ci_index(const char *needle, const char *text);
// result must hold strlen(text) + 1 bytes.
char *squash_blanks(const char *text, char *result);
// A new text of all arguments up to the null one.
char *str_join(const char *first, ...);
// Renders a field vector as tailoring text into result (kFieldsTextSize
// bytes); a longer rendering is cut at the last byte that fits.
char *fields2str(int width, char **fields, char *result);
