// Graphics memory and registers through the tile code: any memory, mode,
// dirty bits, window size and area stay inside the segment and the buffer.
#include <cstdint>
#include <cstring>
#include <vector>

#include "adapters.h"
#include "gx_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 12) return 0;
    static const int kAdapters[] = {ADAPTER_CGA, ADAPTER_EGA, ADAPTER_VGA, ADAPTER_HERC};
    static const int kBpp[] = {0, 4, 8, 16, 24, 32};
    int adapter = kAdapters[data[0] & 3];
    int bpp = kBpp[data[1] % 6];
    unsigned mode = data[2];
    unsigned dirty = static_cast<unsigned>(data[3] | data[4] << 8);
    int win_w = (data[5] | data[6] << 8) % 2048, win_h = (data[7] | data[8] << 8) % 1024;
    std::vector<uint8_t> mem(0x20000, 0);
    std::memcpy(mem.data(), data + 12, std::min(size - 12, mem.size()));
    GxImage g;
    gx_init(g, adapter, bpp);
    GxView v = {mem.data(), mode, bpp != 0, adapter};
    unsigned long px[4] = {data[9], data[10], data[11], 0xffffffffu};
    if (bpp) build_table(g, px);
    for (const GxRect& r : gx_changed(g, v, dirty, win_w, win_h)) gx_fill(g, v, r);
    gx_changed(g, v, 0, win_w, win_h);
    // An area as an expose gives it, anywhere.
    int x = static_cast<int8_t>(data[9]) * 8, y = static_cast<int8_t>(data[10]) * 4;
    gx_fill(g, v, {x, y, data[11] * 4, data[11] * 2});
    return 0;
}
