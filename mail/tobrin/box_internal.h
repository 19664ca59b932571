// Helpers the mailbox files share; not for the command side.
#pragma once

#include <sys/stat.h>

#include <string>

void total_line();                     // " %d message%c total."
void note_seen(const struct stat &st); // what the last read saw, for noticing new mail
bool stat_box(struct stat *st);        // the open mailbox
std::string dir_of(const std::string &path);
