// qovmake SOURCE OUTPUT: writes a binary message catalog from its source text.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "qov_writer.h"

// Exits with 2 for wrong usage and 1 for a read, source or write failure. The catalog is built in
// memory before the output is opened, so a bad source leaves an existing output file untouched.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: qovmake SOURCE OUTPUT\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "qovmake: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream src;
    src << in.rdbuf();
    QovNode top;
    std::vector<uint8_t> bytes;
    std::string err;
    if (!qov_parse_source(src.str(), &top, &err) || !qov_write_catalog(top, &bytes, &err)) {
        std::fprintf(stderr, "qovmake: %s: %s\n", argv[1], err.c_str());
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The stream's failure state is sticky, so this one test also covers a failed open or write.
    if (!out.flush()) {
        std::fprintf(stderr, "qovmake: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
