/*
 * Models a board as a set of port registers. A text description sets its fixed properties; port
 * reads and writes then act on the registers, and the data port reaches a sparse memory through
 * the address held in two 16-bit halves. Bits written to port 0x2BF are gathered into an image,
 * which is compared with the known ones when a new load, a start or finish() ends it. Images,
 * starts and control words become events in the order they happen, while other port writes are
 * only counted.
 */
#include "board.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "fpga.h"

const char kBoardHelp[] =
    "board description, one \"KEY VALUE\" a line ('#' comments):\n"
    "  type N            board type bits 7-5 of port 0x2B8 (0x20, 0x60 known; default 0x20)\n"
    "  bus 8|16          the board sits on an 8- or 16-bit bus (status bit 3; default 16)\n"
    "  daughterboard yes|no    the VGA daughterboard (default yes)\n"
    "  passthrough yes|no      VGA pass-through enabled (default yes)\n"
    "  mem-high N        MB of memory down from 0xFFF00000 (default 1)\n"
    "  mem-low N         MB of memory up from 0xF0000000 (default 4)\n"
    "  display-word N    the word at board address 0xD0002000 (default 0xFFFF)\n"
    "  install ok|ERRNO  the install request's outcome (default ok)\n"
    "  install-width N   the bus width the install request returns (default 16)\n"
    "  open ok|ERRNO     every open of the device fails with ERRNO (default ok)\n"
    "  iopl grant|refuse I/O privilege (default grant)\n"
    "  probe yes|no      the probe word at 0xFFF00000 reads back (default yes)\n"
    "  reversal yes|no   status bit 4 reverses the bits of each data byte (default yes)\n"
    "  io16 yes|no       16-bit reads of port 0x2B0 come back whole (default yes)\n"
    "  ucode-name NAME   the microcode name request 0x4708 returns (default gai)\n";

namespace {

// An unknown word leaves *out as it was.
bool yes_no(const std::string& v, bool* out) {
    if (v == "yes" || v == "grant" || v == "ok") return *out = true, true;
    if (v == "no" || v == "refuse") return *out = false, true;
    return false;
}

bool num(const std::string& v, long* out) {
    char* e = nullptr;
    *out = std::strtol(v.c_str(), &e, 0);
    // strtol takes nothing from an empty string and leaves e at its end, so the empty case needs
    // its own test. Base 0 accepts decimal, 0x hex and octal with a leading 0.
    return !v.empty() && *e == 0;
}

// Mirrors the byte, bit i going to bit 7 - i: 0x16 becomes 0x68.
uint8_t reversed(uint8_t b) {
    uint8_t r = 0;
    for (int i = 0; i < 8; i++) r |= static_cast<uint8_t>(((b >> i) & 1) << (7 - i));
    return r;
}

}  // namespace

// Settings go straight into *d, so the lines before a bad one stay applied when this returns
// false, and a repeated key takes its last value.
bool board_parse(const std::string& text, BoardDesc* d, std::string* err) {
    std::istringstream in(text);
    std::string line;
    for (int no = 1; std::getline(in, line); no++) {
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream w(line);
        std::string key, v;
        if (!(w >> key)) continue;
        w >> v;
        long n = 0;
        bool b = false, ok = true;
        // The mask keeps bits 7-5 only, so 0x75 is stored as 0x60 and cannot disturb the other
        // status bits.
        if (key == "type") ok = num(v, &n), d->type = static_cast<unsigned>(n) & 0xE0;
        else if (key == "bus") ok = num(v, &n) && (n == 8 || n == 16), d->bus16 = n == 16;
        else if (key == "daughterboard") ok = yes_no(v, &d->daughterboard);
        else if (key == "passthrough") ok = yes_no(v, &d->passthrough);
        else if (key == "mem-high") ok = num(v, &n) && n >= 0 && n <= 8, d->mem_high_mb = static_cast<int>(n);
        else if (key == "mem-low") ok = num(v, &n) && n >= 0 && n <= 64, d->mem_low_mb = static_cast<int>(n);
        else if (key == "display-word") ok = num(v, &n), d->display_word = static_cast<uint16_t>(n);
        else if (key == "install") d->install_error = v == "ok" ? "" : v, ok = !v.empty();
        else if (key == "install-width") ok = num(v, &n), d->install_width = static_cast<int>(n);
        else if (key == "open") d->open_error = v == "ok" ? "" : v, ok = !v.empty();
        else if (key == "iopl") ok = yes_no(v, &b), d->iopl_refused = !b;
        else if (key == "probe") ok = yes_no(v, &d->probe_reads_back);
        else if (key == "reversal") ok = yes_no(v, &d->bit_reversal);
        else if (key == "io16") ok = yes_no(v, &d->io16);
        else if (key == "ucode-name") ok = !v.empty(), d->ucode_name = v;
        else ok = false;
        if (!ok) {
            *err = "line " + std::to_string(no) + ": bad \"" + line + "\"";
            return false;
        }
    }
    return true;
}

// Memory answers only while the control port is in sizing mode or outside
// the probe word; the probe word itself is the board's own register.
bool Board::present(uint32_t a) const {
    const uint32_t mb = 0x100000;
    // One MB starts at 0xFFF00000 itself and two start at 0xFFE00000; the range runs to the top of
    // the address space.
    if (d_.mem_high_mb > 0 && a >= 0xFFF00000u - static_cast<uint32_t>(d_.mem_high_mb - 1) * mb)
        return true;
    return a >= 0xF0000000u && a < 0xF0000000u + static_cast<uint32_t>(d_.mem_low_mb) * mb;
}

uint16_t Board::word_at(uint32_t a) const {
    // Words never written read as 0, and looking them up adds no entry.
    auto it = mem_.find(a);
    return it == mem_.end() ? 0 : it->second;
}

uint16_t Board::read_data() {
    uint32_t a = address();
    uint16_t v = 0xFFFF;  // nothing answers: the bus floats high
    bool sizing = control_ & 0x8000;
    // The probe word lies inside high memory, so it must be tested before present(). In sizing
    // mode the same address falls through to ordinary memory.
    if (a == 0xFFF00000u && !sizing) v = d_.probe_reads_back ? probe_ : 0xFFFF;
    else if (a == 0xD0002000u) v = d_.display_word;
    else if (present(a)) v = word_at(a);
    // Each byte is mirrored in its own place and the two are not swapped: 0x0180 reads as 0x8001.
    if ((status_ & 0x10) && d_.bit_reversal)
        v = static_cast<uint16_t>(reversed(static_cast<uint8_t>(v)) | reversed(static_cast<uint8_t>(v >> 8)) << 8);
    // The step comes after the access, so the word returned belongs to the old address.
    if (transfer_ & 0x10) advance();
    return v;
}

void Board::write_data(uint16_t v) {
    uint32_t a = address();
    bool sizing = control_ & 0x8000;
    if (a == 0xFFF00000u && !sizing) probe_ = v;
    else if (a == 0xC00000B0u) events_.push_back("control word " + std::to_string(v) + " at 0xc00000b0");
    else if (present(a)) mem_[a] = v;
    if (transfer_ & 0x08) advance();
}

// Block transfers step through memory a word at a time.
void Board::advance() {
    // Adding to the joined address carries into the high half: 0xF000FFFE moves on to 0xF0010000.
    uint32_t a = address() + 2;
    addr_lo_ = static_cast<uint16_t>(a);
    addr_hi_ = static_cast<uint16_t>(a >> 16);
}

uint8_t Board::in8(unsigned port) {
    switch (port) {
    case 0x2B7: return transfer_;
    // With the default board and nothing written this reads 0x28: type 0x20 plus the bus bit 0x08.
    case 0x2B8: return static_cast<uint8_t>(d_.type | (d_.bus16 ? 0x08 : 0) | (status_ & 0x17));
    case 0x2B9: return d_.passthrough ? 0 : 1;
    case 0x2BB: return run_;
    case 0x2BE: return static_cast<uint8_t>((config_ & ~0x40) | (d_.daughterboard ? 0 : 0x40));
    // Other ports give the low byte of the 16-bit read, so a byte read of 0x2B4 also steps the
    // address when bit 4 of the transfer port is set.
    default: return static_cast<uint8_t>(in16(port));
    }
}

uint16_t Board::in16(unsigned port) {
    switch (port) {
    case 0x2B0: return d_.io16 ? addr_lo_ : addr_lo_ & 0xFF;
    case 0x2B2: return addr_hi_;
    case 0x2B4: return read_data();
    case 0x2B6: return control_;
    default: return 0xFFFF;
    }
}

void Board::note_write(unsigned port, unsigned v) {
    auto& w = writes_[port];
    w.first++;
    w.second = v;
}

void Board::out8(unsigned port, uint8_t v) {
    // out8 and out16 hand over at the same boundary, 0x2B7, so a write changes hands at most once
    // and is counted once. Bits for 0x2BF leave before the count.
    if (port < 0x2B7) return out16(port, v);
    if (port == 0x2BF) return fpga_bit(v);
    note_write(port, v);
    switch (port) {
    case 0x2B7:
        transfer_ = v;
        if (v == 0xC0) {
            // Closing the image first puts its event ahead of the start.
            finish();
            events_.push_back("board started");
        }
        break;
    case 0x2B8: status_ = v & 0x17; break;
    case 0x2BB: run_ = v; break;
    // finish() clears loading_, so the flag must be set after it.
    case 0x2BC: finish(); loading_ = true; break;
    case 0x2BD: break;
    case 0x2BE: config_ = v & ~0x40; break;
    default: break;
    }
}

void Board::out16(unsigned port, uint16_t v) {
    if (port >= 0x2B7) return out8(port, static_cast<uint8_t>(v));
    note_write(port, v);
    switch (port) {
    case 0x2B0: addr_lo_ = v; break;
    case 0x2B2: addr_hi_ = v; break;
    case 0x2B4: write_data(v); break;
    case 0x2B6: control_ = v; break;
    default: break;
    }
}

// Bits arrive least significant first; each write also carries the rest of
// byte + 256 above bit 0, which is checked against the byte's first write.
void Board::fpga_bit(uint8_t v) {
    unsigned i = bits_ % 8;
    if (i == 0) cur_ = 0, first_ = v;
    // For a byte 0x05 the eight writes must be 0x05, 0x82, 0x41, 0x20, 0x10, 0x08, 0x04 and 0x02,
    // the low bytes of 0x105 shifted right by 0 to 7.
    if (v != static_cast<uint8_t>((first_ + 256u) >> i)) bad_bits_++;
    cur_ |= static_cast<uint8_t>((v & 1) << i);
    if (++bits_ % 8 == 0) image_.push_back(cur_);
}

void Board::finish() {
    // With nothing begun or received there is no event, so repeated calls are harmless.
    if (!loading_ && image_.empty() && bits_ == 0) return;
    const char* name = "unknown";
    // The size test keeps memcmp from reading past a shorter image.
    if (image_.size() == kVyrImageSize) {
        if (std::memcmp(image_.data(), vyr_image_a, kVyrImageSize) == 0) name = "A";
        if (std::memcmp(image_.data(), vyr_image_b, kVyrImageSize) == 0) name = "B";
        if (std::memcmp(image_.data(), vyr_image_c, kVyrImageSize) == 0) name = "C";
    }
    char line[160];
    std::snprintf(line, sizeof line, "fpga image %s: %zu bytes, %u bits%s", name, image_.size(),
                  bits_, bad_bits_ ? ", malformed writes" : "");
    events_.push_back(line);
    loading_ = false;
    image_.clear();
    bits_ = bad_bits_ = 0;
}

std::vector<std::string> Board::write_summary() const {
    std::vector<std::string> out;
    for (const auto& w : writes_) {
        char line[80];
        std::snprintf(line, sizeof line, "port 0x%x: %ld writes, last 0x%x", w.first,
                      w.second.first, w.second.second);
        out.push_back(line);
    }
    return out;
}
