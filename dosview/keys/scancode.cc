/*
 * Turns a key number and the DOS shift state into the set 1 bytes of one press or release. A table
 * built at compile time gives the key's code and class, and the class decides how emit frames the
 * code. Plain and E0 keys are finished inside the switch, while grey keys go on to a shared tail
 * that adds fake shifts. No state is kept between calls, so a release mirrors its press only if ss
 * is the same both times.
 */
#include "scancode.h"

namespace {

enum Class : unsigned char {
    PLAIN = 0,
    E0KEY = 1,     // E0 prefix
    GREY = 2,      // fake shifts that depend on Num Lock
    GREYDIV = 3,   // fake shifts, Num Lock does not matter
    PRTSC = 4,
    PAUSE = 5,
    NONE = 0xff,
};

struct Scan {
    unsigned char code;
    Class cls;
};

struct ScanTable {
    Scan v[127];
};

constexpr ScanTable make_scan_table() {
    ScanTable t{};
    // Value-initialised entries would read as PLAIN with code 0, and emit would report success for
    // unassigned numbers such as 14. NONE makes it return 0 for them.
    for (Scan& s : t.v) s = Scan{0, NONE};
    const unsigned char plain[][2] = {
        {1, 0x29},   {2, 0x02},   {3, 0x03},   {4, 0x04},   {5, 0x05},   {6, 0x06},   {7, 0x07},
        {8, 0x08},   {9, 0x09},   {10, 0x0A},  {11, 0x0B},  {12, 0x0C},  {13, 0x0D},  {15, 0x0E},
        {16, 0x0F},  {17, 0x10},  {18, 0x11},  {19, 0x12},  {20, 0x13},  {21, 0x14},  {22, 0x15},
        {23, 0x16},  {24, 0x17},  {25, 0x18},  {26, 0x19},  {27, 0x1A},  {28, 0x1B},  {29, 0x2B},
        {30, 0x3A},  {31, 0x1E},  {32, 0x1F},  {33, 0x20},  {34, 0x21},  {35, 0x22},  {36, 0x23},
        {37, 0x24},  {38, 0x25},  {39, 0x26},  {40, 0x27},  {41, 0x28},  {42, 0x2B},  {43, 0x1C},
        {44, 0x2A},  {45, 0x56},  {46, 0x2C},  {47, 0x2D},  {48, 0x2E},  {49, 0x2F},  {50, 0x30},
        {51, 0x31},  {52, 0x32},  {53, 0x33},  {54, 0x34},  {55, 0x35},  {57, 0x36},  {58, 0x1D},
        {60, 0x38},  {61, 0x39},  {90, 0x45},  {91, 0x47},  {92, 0x4B},  {93, 0x4F},  {96, 0x48},
        {97, 0x4C},  {98, 0x50},  {99, 0x52},  {100, 0x37}, {101, 0x49}, {102, 0x4D}, {103, 0x51},
        {104, 0x53}, {105, 0x4A}, {106, 0x4E}, {110, 0x01}, {112, 0x3B}, {113, 0x3C}, {114, 0x3D},
        {115, 0x3E}, {116, 0x3F}, {117, 0x40}, {118, 0x41}, {119, 0x42}, {120, 0x43}, {121, 0x44},
        {122, 0x57}, {123, 0x58}, {125, 0x46},
    };
    for (const auto& p : plain) t.v[p[0]] = Scan{p[1], PLAIN};
    t.v[62] = Scan{0x38, E0KEY};
    t.v[64] = Scan{0x1D, E0KEY};
    t.v[108] = Scan{0x1C, E0KEY};
    const unsigned char grey[][2] = {{75, 0x52}, {76, 0x53}, {79, 0x4B}, {80, 0x47}, {81, 0x4F},
                                     {83, 0x48}, {84, 0x50}, {85, 0x49}, {86, 0x51}, {89, 0x4D}};
    for (const auto& p : grey) t.v[p[0]] = Scan{p[1], GREY};
    t.v[95] = Scan{0x35, GREYDIV};
    t.v[124] = Scan{0x37, PRTSC};
    t.v[126] = Scan{0, PAUSE};
    return t;
}

constexpr ScanTable kScan = make_scan_table();

// Fake-shift modes: what the keyboard wraps around a grey key so that DOS
// sees it as distinct from the keypad key of the same code.
const unsigned char kFakePrefix[5][5] = {
    {0}, {0xE0, 0xAA, 0}, {0xE0, 0xB6, 0}, {0xE0, 0xAA, 0xE0, 0xB6, 0}, {0xE0, 0x2A, 0}};
// Undoes the prefix of the same row, in reverse order: row 3 lifts left then right before the key,
// and presses right then left after it.
const unsigned char kFakeSuffix[5][5] = {
    {0}, {0xE0, 0x2A, 0}, {0xE0, 0x36, 0}, {0xE0, 0x36, 0xE0, 0x2A, 0}, {0xE0, 0xAA, 0}};

int shift_mode(unsigned ss) {
    unsigned s = ss & (SS_LSHIFT | SS_RSHIFT);
    return s == SS_LSHIFT ? 1 : s == SS_RSHIFT ? 2 : s ? 3 : 0;
}

// Stops at the zero byte without copying it, so the caller has to end buf itself.
int put(unsigned char* buf, int n, const unsigned char* bytes) {
    while (*bytes) buf[n++] = *bytes++;
    return n;
}

}  // namespace

int emit(int kn, int make, unsigned ss, unsigned char* buf) {
    buf[0] = 0;
    // The range test must come before the table lookup. buf is already an empty string by then, so
    // a caller that ignores the 0 still reads no bytes.
    if (kn < 0 || kn > 126 || kScan.v[kn].cls == NONE) return 0;
    unsigned char c = kScan.v[kn].code;
    int n = 0, m = 0;
    switch (kScan.v[kn].cls) {
    case PLAIN:
        buf[n++] = make ? c : c | 0x80;
        buf[n] = 0;
        return 1;
    case E0KEY:
        buf[n++] = 0xE0;
        buf[n++] = make ? c : c | 0x80;
        buf[n] = 0;
        return 1;
    case PAUSE: {
        // The press sends the make and break bytes together, so the release has nothing left to
        // send.
        if (!make) return 0;
        static const unsigned char brk[] = {0xE0, 0x46, 0xE0, 0xC6, 0};
        static const unsigned char pause[] = {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5, 0};
        buf[put(buf, 0, (ss & (SS_LCTRL | SS_RCTRL)) ? brk : pause)] = 0;
        return 1;
    }
    case PRTSC:
        if (ss & (SS_LALT | SS_RALT)) {
            buf[n++] = make ? 0x54 : 0xD4;  // SysRq
            buf[n] = 0;
            return 1;
        }
        m = (ss & (SS_LSHIFT | SS_RSHIFT | SS_LALT | SS_RALT)) ? 0 : 4;
        break;
    case GREY:
        // With Num Lock on, a held Shift already cancels it and no wrap is needed; otherwise a
        // fake left shift is pressed. Key 89 then gives E0 2A E0 4D on press and E0 CD E0 AA on
        // release.
        if (ss & SS_NUMLOCK)
            m = (ss & (SS_LSHIFT | SS_RSHIFT)) ? 0 : 4;
        else
            m = shift_mode(ss);
        break;
    case GREYDIV:
        m = shift_mode(ss);
        break;
    case NONE:
        return 0;
    }
    if (make) {
        n = put(buf, n, kFakePrefix[m]);
        buf[n++] = 0xE0;
        buf[n++] = c;
    } else {
        buf[n++] = 0xE0;
        buf[n++] = c | 0x80;
        n = put(buf, n, kFakeSuffix[m]);
    }
    buf[n] = 0;
    return 1;
}
