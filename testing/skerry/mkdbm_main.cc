// skerry-mkdbm PATH: builds the table database PATH.dir/PATH.pag from
// "key table [value]" lines on the standard input.
#include <cstdio>
#include <iostream>
#include <sstream>

#include "dbm_builder.h"

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fputs("usage: skerry-mkdbm PATH < entries\n", stderr);
        return 2;
    }
    std::stringstream text;
    text << std::cin.rdbuf();
    std::string why;
    if (!dbm_build(argv[1], dbm_parse_lines(text.str()), &why)) {
        std::fprintf(stderr, "skerry-mkdbm: %s\n", why.c_str());
        return 1;
    }
    return 0;
}
