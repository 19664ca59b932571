// Whole-file advisory locks taken without waiting: a read lock for a file
// opened read-only, a write lock otherwise, held while the descriptor is open.
// A lock that another process holds fails with errno ETXTBSY.
#pragma once

#include <cstdio>

int lk_open(const char *file, int flags, const char *directory, const char *name, int time);
int lk_close(int fd, const char *file, const char *directory, const char *name);
// mode: r, w or a, alone or followed by "+".
FILE *lk_fopen(const char *file, const char *mode, const char *directory, const char *name,
               int time);
int lk_fclose(FILE *fp, const char *file, const char *directory, const char *name);
