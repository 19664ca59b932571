// The simulated Lumora Vexa board: its ports, memory, FPGA and driver
// answers, built from a board description. Pure model, no I/O.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct BoardDesc {
    unsigned type = 0x20;       // bits 7-5 of the status port
    bool bus16 = true;          // status bit 3
    bool daughterboard = true;  // config port bit 6 clear when installed
    bool passthrough = true;    // port 0x2B9 bit 0 clear when enabled
    int mem_high_mb = 1;        // MB answering down from 0xFFF00000
    int mem_low_mb = 4;         // MB answering up from 0xF0000000
    uint16_t display_word = 0xFFFF;
    std::string install_error;  // errno name the install request fails with
    int install_width = 16;     // bus width the install request returns
    std::string open_error;     // errno name every open of the device fails with
    bool iopl_refused = false;
    bool probe_reads_back = true;
    bool bit_reversal = true;
    bool io16 = true;           // 16-bit port reads whole
    std::string ucode_name = "gai";
};

// "KEY VALUE" lines; false with *err on a bad one.
bool board_parse(const std::string& text, BoardDesc* d, std::string* err);
extern const char kBoardHelp[];

class Board {
  public:
    explicit Board(const BoardDesc& d) : d_(d) {}
    uint8_t in8(unsigned port);
    uint16_t in16(unsigned port);
    void out8(unsigned port, uint8_t v);
    void out16(unsigned port, uint16_t v);
    // Ends an image in progress; call when the connection closes.
    void finish();
    // What happened that a transcript shows: images, starts, control words.
    const std::vector<std::string>& events() const { return events_; }
    // One line per port written: count and last value.
    std::vector<std::string> write_summary() const;
    uint16_t word_at(uint32_t addr) const;  // for tests

  private:
    bool present(uint32_t addr) const;
    uint32_t address() const { return static_cast<uint32_t>(addr_hi_) << 16 | addr_lo_; }
    uint16_t read_data();
    void write_data(uint16_t v);
    void advance();
    void fpga_bit(uint8_t v);
    void note_write(unsigned port, unsigned v);

    BoardDesc d_;
    uint16_t addr_lo_ = 0, addr_hi_ = 0, control_ = 0;
    uint8_t transfer_ = 0, status_ = 0, run_ = 0x80, config_ = 0;
    uint16_t probe_ = 0x1234;
    std::map<uint32_t, uint16_t> mem_;
    bool loading_ = false;
    std::vector<uint8_t> image_;
    unsigned bits_ = 0, bad_bits_ = 0;
    uint8_t cur_ = 0, first_ = 0;
    std::vector<std::string> events_;
    std::map<unsigned, std::pair<long, unsigned>> writes_;
};
