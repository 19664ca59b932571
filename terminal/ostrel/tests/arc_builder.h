// Hand-made archive members for tests: any header form, any field value,
// so damaged and foreign archives can be built byte by byte.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace ostrel_test {

struct Hdr {
    uint32_t dev = 0, ino = 1, mode = 0100644, uid = 0, gid = 0, nlink = 1, rdev = 0;
    uint64_t mtime = 1000000000;
    long namesize = -1;  // -1: the name's length plus its NUL
    long filesize = -1;  // -1: the data's length
};

inline std::string ascii_member(const std::string& name, const std::string& data, Hdr h = {}) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "070707%06o%06o%06o%06o%06o%06o%06o%011llo%06lo%011llo",
                  h.dev, h.ino, h.mode, h.uid, h.gid, h.nlink, h.rdev,
                  static_cast<unsigned long long>(h.mtime),
                  h.namesize < 0 ? static_cast<long>(name.size() + 1) : h.namesize,
                  static_cast<unsigned long long>(h.filesize < 0 ? data.size() : h.filesize));
    return std::string(buf, 76) + name + std::string(1, '\0') + data;
}

// The old binary form, little-endian or byte-swapped, with its padding.
inline std::string binary_member(const std::string& name, const std::string& data, bool swapped,
                                 Hdr h = {}) {
    std::string out;
    auto word = [&](uint32_t v) {
        char lo = static_cast<char>(v & 0xff), hi = static_cast<char>(v >> 8 & 0xff);
        out += swapped ? hi : lo;
        out += swapped ? lo : hi;
    };
    unsigned long ns = h.namesize < 0 ? name.size() + 1 : static_cast<unsigned long>(h.namesize);
    unsigned long fs = h.filesize < 0 ? data.size() : static_cast<unsigned long>(h.filesize);
    word(070707);
    for (uint32_t v : {h.dev, h.ino, h.mode, h.uid, h.gid, h.nlink, h.rdev}) word(v);
    word(static_cast<uint32_t>(h.mtime >> 16));
    word(static_cast<uint32_t>(h.mtime));
    word(ns);
    word(fs >> 16);
    word(fs);
    out += name;
    out += '\0';
    if (out.size() & 1) out += '\0';
    out += data;
    if (data.size() & 1) out += '\0';
    return out;
}

inline std::string ascii_trailer() {
    Hdr h;
    h.ino = 0, h.mode = 0, h.mtime = 0;
    return ascii_member("TRAILER!!!", "", h);
}

inline std::string binary_trailer(bool swapped) {
    Hdr h;
    h.ino = 0, h.mode = 0, h.mtime = 0;
    return binary_member("TRAILER!!!", "", swapped, h);
}

}  // namespace ostrel_test
