// mkpcfont: makes an 8-bit code-page font from a Unicode BDF font, with the
// code page's character map taken from the C library's iconv.
//   mkpcfont CODEPAGE IN.bdf OUT.bdf XLFD
#include <iconv.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "bdf_recode.h"

namespace {

// What the display adapter shows for the control bytes, which iconv maps
// to control characters.
const uint16_t kControlGlyphs[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

bool code_page_map(const char* cp, uint32_t map[256]) {
    std::string name = std::string("IBM") + cp;
    iconv_t cd = iconv_open("UCS-4LE", name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    for (int b = 0; b < 256; b++) {
        char in = static_cast<char>(b);
        unsigned char out[4] = {};
        char* ip = &in;
        char* op = reinterpret_cast<char*>(out);
        size_t il = 1, ol = 4;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1)) {
            map[b] = 0x20;
            continue;
        }
        map[b] = out[0] | out[1] << 8 | out[2] << 16 | static_cast<uint32_t>(out[3]) << 24;
    }
    iconv_close(cd);
    for (int b = 0; b < 32; b++) map[b] = kControlGlyphs[b];
    map[0x7F] = 0x2302;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: mkpcfont CODEPAGE IN.bdf OUT.bdf XLFD\n");
        return 2;
    }
    uint32_t map[256];
    if (!code_page_map(argv[1], map)) {
        std::fprintf(stderr, "mkpcfont: iconv knows no code page IBM%s\n", argv[1]);
        return 1;
    }
    std::ifstream in(argv[2], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string out = recode_bdf(text.str(), map, {argv[4], "IBM", std::string("CP") + argv[1]});
    if (out.empty()) {
        std::fprintf(stderr, "mkpcfont: %s is not a BDF font\n", argv[2]);
        return 1;
    }
    std::ofstream o(argv[3], std::ios::binary);
    o << out;
    return o ? 0 : 1;
}
