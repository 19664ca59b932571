// The alarm file is outside input: any bytes must parse without fault.
#include <cstddef>
#include <cstdint>
#include <string>

#include "alarms.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::tm lt = {};
    lt.tm_hour = 23;
    lt.tm_min = 59;
    lt.tm_sec = 57;
    lt.tm_wday = 1;
    kv::NextAlarm n = kv::next_alarm(text, 1704758397, lt);
    if (n.found) {
        kv::Banner b = kv::build_banner(kv::banner_unit(n.message), 7, 120);
        int pos = -20;
        for (int i = 0; i < 40; i++) kv::scroll_step(pos, b, 27, 6);
    }
    return 0;
}
