/*
 * Builds the DISPLAY setting for a screen, places the magnifier's snapshot rectangle, and draws
 * the two bitmaps of the glass. The lens bounds are shared by both drawings: the glass has its rim
 * outside them, and the mask is set everywhere but inside them, so picture and hole line up. Each
 * bitmap is drawn on the first request and kept for the life of the process.
 */
#include "geometry.h"

#include <cctype>
#include <cstdlib>
#include <vector>

std::string display_setting(const std::string& name, int screen) {
    std::string base = name;
    size_t colon = name.rfind(':');
    if (colon != std::string::npos) {
        size_t at = colon + 1;
        while (at < name.size() && isdigit(static_cast<unsigned char>(name[at]))) at++;
        // Only a "." right after the digits counts as a screen part: ":12.3" is cut to ":12",
        // while the dots of "host.example.com:5" come before the last colon and stay.
        if (at < name.size() && name[at] == '.') base = name.substr(0, at);
    }
    return "DISPLAY=" + base + "." + std::to_string(screen);
}

Rect snapshot_rect(int x, int y, int sw, int sh) {
    Rect r{x - kSnapWidth / 2, y - 36, kSnapWidth, kSnapHeight};
    if (r.x < 0) r.x = 0;
    if (sw < x + kSnapWidth / 2) r.x = sw - kSnapWidth;
    if (r.y < 0) r.y = 0;
    // Rows y - 36 to y + 36 make the 73, so y + 37 is one past the last. On 900 rows, y = 863 just
    // fits at 827, and y = 864 is held there.
    if (sh < y + 37) r.y = sh - kSnapHeight;
    return r;
}

namespace {

constexpr int kLensRight = kLensX + kSnapWidth - 1, kLensBottom = kLensY + kSnapHeight - 1;

void set(std::vector<unsigned char>& b, int x, int y) {
    if (x < 0 || y < 0 || x >= kGlassWidth || y >= kGlassHeight) return;
    // The leftmost pixel is the high bit: x = 10 sets 0x20 in byte 1 of its row.
    b[y * kGlassStride + x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
}

bool in_lens(int x, int y) {
    return x >= kLensX && x <= kLensRight && y >= kLensY && y <= kLensBottom;
}

// Our drawing: a rim four pixels wide round the lens and a handle running
// down to the bottom right corner.
std::vector<unsigned char> draw_glass() {
    std::vector<unsigned char> b(kGlassStride * kGlassHeight, 0);
    for (int y = kLensY - 4; y <= kLensBottom + 4; y++)
        for (int x = kLensX - 4; x <= kLensRight + 4; x++)
            if (!in_lens(x, y)) set(b, x, y);
    for (int t = 0; t < 80; t++) {
        // The handle falls 50 rows over 80 columns, so t = 79 adds 49 rows.
        int cx = kLensRight + 2 + t, cy = kLensBottom + 2 + t * 50 / 80;
        for (int d = -5; d <= 5; d++) {
            set(b, cx, cy + d);
            set(b, cx + d, cy);
        }
    }
    return b;
}

std::vector<unsigned char> draw_mask() {
    std::vector<unsigned char> b(kGlassStride * kGlassHeight, 0);
    for (int y = 0; y < kGlassHeight; y++)
        for (int x = 0; x < kGlassWidth; x++)
            if (!in_lens(x, y)) set(b, x, y);
    return b;
}

}  // namespace

const unsigned char* glass_bits() {
    static const std::vector<unsigned char> b = draw_glass();
    return b.data();
}

const unsigned char* glass_mask_bits() {
    static const std::vector<unsigned char> b = draw_mask();
    return b.data();
}
