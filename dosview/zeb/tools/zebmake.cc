// zebmake CHARSET ID OUTPUT: writes the code-set table of an 8-bit character
// set from the C library's iconv mapping of its 256 byte codes.
#include <iconv.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "zeb_writer.h"

// Accepts a byte only if it converts by itself to exactly one character, which is 4 bytes of
// UTF-32. A lone lead byte of a multibyte set or a byte giving two characters returns -1.
static long code_of(iconv_t cd, unsigned byte) {
    char in[1] = {static_cast<char>(byte)};
    unsigned char out[8];
    char* ip = in;
    char* op = reinterpret_cast<char*>(out);
    size_t il = 1, ol = sizeof out;
    // Puts the descriptor back in its initial state, so a failed or stateful byte cannot affect
    // the next one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0 ||
        sizeof out - ol != 4)
        return -1;
    return static_cast<long>(out[0] | out[1] << 8 | out[2] << 16 | static_cast<unsigned long>(out[3]) << 24);
}

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: zebmake CHARSET ID OUTPUT\n");
        return 2;
    }
    // Naming the byte order keeps a byte order mark out of the output, which would break the
    // 4-byte test in code_of.
    iconv_t cd = iconv_open("UTF-32LE", argv[1]);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        std::fprintf(stderr, "zebmake: no iconv mapping for %s\n", argv[1]);
        return 1;
    }
    long codes[256];
    int mapped = 0;
    for (unsigned b = 0; b < 256; b++) {
        codes[b] = code_of(cd, b);
        // Dropped here because zeb_build_table fails the whole table on one such code.
        if (codes[b] > 0xffff) codes[b] = -1;  // outside the 16-bit codes
        if (codes[b] >= 0) mapped++;
    }
    iconv_close(cd);
    if (mapped == 0) {
        std::fprintf(stderr, "zebmake: %s maps no byte\n", argv[1]);
        return 1;
    }
    std::vector<uint8_t> bytes;
    std::string err;
    if (!zeb_build_table(codes, static_cast<uint16_t>(std::atoi(argv[2])), &bytes, &err)) {
        std::fprintf(stderr, "zebmake: %s: %s\n", argv[1], err.c_str());
        return 1;
    }
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open or write leaves the stream in a failed state, so this one test covers those as
    // well as the flush.
    if (!out.flush()) {
        std::fprintf(stderr, "zebmake: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
