// What vyrconfig installs: the option lists of formats and delays, the
// install record, "config.out" and the FORMATS section of gai.out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "mondb.h"

struct OptItem {
    std::string text;
    int value;
};

struct OptList {
    const char* title;
    const char* unit;
    int width;  // 0: the longest item text
    bool one_column;
    std::vector<OptItem> items;
    int current = 0;
};

constexpr int kMaxListedFormats = 8;
constexpr size_t kFormatRecordSize = 148;
constexpr size_t kMonitorNameField = 32;

// The nine delays, values in 1/60 s.
extern const OptItem kDelays[9];
void fill_delays(OptList* delays);
// The first delay at least as long as `seconds`; the longest when none is.
int default_delay(double seconds);

// Memory a format needs, in 8 KB units.
uint64_t format_need(const uint16_t* t);

// The usable formats of a monitor: at most eight in database order that fit
// `memsize` (8 KB units), divide cleanly, and pass the display-hardware
// check against the word `display_word` returns (read only when needed).
// The current one is the first of the largest need.
void build_formats(const MlDb* db, int mon, int memsize,
                   const std::function<uint16_t()>& display_word, OptList* formats);

// The six install words; display_mode is 0 for an empty formats list.
void fill_install(int32_t rec[6], int bus_width, int delay_ticks, int nformats, unsigned vga,
                  int display_mode);
std::string config_out_text(const int32_t rec[6]);
// "config.out" in the board's directory.
std::string config_out_path(const char* gai_dir);

// One 148-byte format record.
void format_record(const uint16_t* t, bool flag_clear, unsigned vga, int delay_ticks,
                   int memsize, const char* name, uint8_t* out);
// The FORMATS section's contents for the chosen monitor and listed formats.
std::vector<uint8_t> formats_section(const MlDb* db, int mon, const OptList& formats,
                                     int delay_ticks, int memsize);
