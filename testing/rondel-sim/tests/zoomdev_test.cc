/*
 * Checks the simulator's zoom device rules by direct calls, with no simulator process or sockets.
 * Requests are built byte by byte and passed to zoom_control() along with a Console and a
 * ZoomDevices; the tests then look at the reply, the text it writes and the switched, ppi and held
 * state it leaves behind. Fault injection is tested separately: fault_command() turns words into
 * entries of a Faults table, and fault_take() looks them up and uses up those meant for one call.
 */
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "le_bytes.h"
#include "rondel.h"
#include "zoomdev.h"

namespace {

// Must differ from 78, the value one case writes over the first byte of the request to pose as
// another process.
constexpr long kV86 = 77;

// A console whose terminal 2 was given MULT_CON_INIT, as a zoom leaves it.
Console console_of(int disptype) {
    // mc_vt must match the terminal number that the request builders pass to console_mc_id() and
    // console_mc_data(), or good records would be refused.
    Console c;
    c.disptype = disptype;
    c.mc_vt = 2;
    return c;
}

std::vector<uint8_t> display_request(int disp, int mon) {
    // A request that a console of display type 5 accepts for (5, 3). The word at 16 of the record
    // is left zero on purpose, since it is checked too.
    std::vector<uint8_t> r(kPpiRequestSize + 20, 0);
    put_le32(&r[0], kV86);
    put_le32(&r[8], 0x1000);
    std::memcpy(&r[16], kPpiDescriptor, 12);
    uint8_t* rec = &r[kPpiRequestSize];
    put_le16(rec, 1);
    put_le16(rec + 2, static_cast<unsigned>(disp));
    put_le16(rec + 4, static_cast<unsigned>(mon));
    put_le32(rec + 8, console_mc_id(2));
    put_le32(rec + 12, console_mc_data(2));
    return r;
}

// Differs from the display request in its kind, in a 32-byte record with set values at 12 and 20,
// and in having the mc_id and mc_data pair at 24 instead of 8.
std::vector<uint8_t> keyboard_request() {
    std::vector<uint8_t> r(kPpiRequestSize + 32, 0);
    put_le32(&r[0], kV86);
    put_le32(&r[4], 0x20002);
    put_le32(&r[8], 0x1000);
    std::memcpy(&r[16], kPpiDescriptor, 12);
    uint8_t* rec = &r[kPpiRequestSize];
    put_le16(rec, 1);
    put_le32(rec + 12, 4);
    rec[20] = 1;
    put_le32(rec + 24, console_mc_id(2));
    put_le32(rec + 28, console_mc_data(2));
    return r;
}

// Most refused cases change a single byte of a good request, so the field named in the answer can
// only be the one that was touched. Offsets from kPpiRequestSize on fall in the console record:
// plus 12 is mc_data for the display but word 12 for the keyboard.
TEST(SimZoomDevices, SetppifuncChecksEachRecordFieldAndNamesTheFirstWrongOne) {
    struct Case {
        const char* what;
        ZoomDev dev;
        int disptype;
        std::vector<uint8_t> req;
        size_t offset;  // byte to change, or SIZE_MAX for none
        uint8_t value;
        const char* bad;  // null: accepted
    } cases[] = {
        {"display as the console has it", ZD_SCREEN, 5, display_request(5, 3), SIZE_MAX, 0,
         nullptr},
        {"VGA taken as EGA", ZD_SCREEN, 5, display_request(4, 0), SIZE_MAX, 0, nullptr},
        {"EGA on an EGA console is not", ZD_SCREEN, 4, display_request(4, 0), SIZE_MAX, 0,
         "display type"},
        {"another VM86 process", ZD_SCREEN, 5, display_request(5, 3), 0, 78, "pid"},
        {"a made-up descriptor", ZD_SCREEN, 5, display_request(5, 3), 16, 'Q', "descriptor"},
        {"display's mc_data", ZD_SCREEN, 5, display_request(5, 3), kPpiRequestSize + 12, 0,
         "mc_data"},
        {"display's last word", ZD_SCREEN, 5, display_request(5, 3), kPpiRequestSize + 16, 1,
         "word 16"},
        {"keyboard kind on the display", ZD_SCREEN, 5, keyboard_request(), SIZE_MAX, 0, "kind"},
        {"keyboard", ZD_KBD, 5, keyboard_request(), SIZE_MAX, 0, nullptr},
        {"keyboard word 12", ZD_KBD, 5, keyboard_request(), kPpiRequestSize + 12, 3, "word 12"},
        {"keyboard byte 20", ZD_KBD, 5, keyboard_request(), kPpiRequestSize + 20, 0, "byte 20"},
        {"keyboard mc_id", ZD_KBD, 5, keyboard_request(), kPpiRequestSize + 24, 9, "mc_id"},
        {"keyboard console type", ZD_KBD, 5, keyboard_request(), kPpiRequestSize, 2, "contype"},
        {"display record on the keyboard", ZD_KBD, 5, display_request(5, 3), SIZE_MAX, 0, "kind"},
    };
    for (const Case& k : cases) {
        // Fresh state for each case, so that the switched flag shows what this one request did. A
        // refused request must leave it false.
        Console c = console_of(k.disptype);
        ZoomDevices z;
        std::vector<uint8_t> req = k.req;
        if (k.offset != SIZE_MAX) req[k.offset] = k.value;
        std::string what;
        ConsoleReply r = zoom_control(z, c, kV86, k.dev, SETPPIFUNC, req.data(), req.size(), &what);
        EXPECT_EQ(r.err, k.bad ? EINVAL : 0) << k.what << what;
        EXPECT_EQ(z.switched[k.dev], !k.bad) << k.what;
        if (k.bad) {
            EXPECT_NE(what.find(std::string(" bad ") + k.bad), std::string::npos) << k.what << what;
        }
    }
    // The mouse has no console record.
    std::vector<uint8_t> m = display_request(5, 3);
    // Cuts the record off and zeroes the word at 8 that announces one, which the mouse accepts.
    // Setting that word again with no record behind it must give EINVAL.
    m.resize(kPpiRequestSize);
    put_le32(&m[8], 0);
    Console c = console_of(5);
    ZoomDevices z;
    std::string what;
    EXPECT_EQ(zoom_control(z, c, kV86, ZD_MOUSE, SETPPIFUNC, m.data(), m.size(), &what).ret, 0)
        << what;
    put_le32(&m[8], 0x1000);
    EXPECT_EQ(zoom_control(z, c, kV86, ZD_MOUSE, SETPPIFUNC, m.data(), m.size(), &what).err,
              EINVAL);
}

TEST(SimZoomDevices, ControlsBelongToTheirDeviceAndDisableEndsTheSwitch) {
    Console c = console_of(5);
    ZoomDevices z;
    // Set directly, without SETPPIFUNC requests, so that the test depends only on the controls it
    // is about.
    z.switched[ZD_SCREEN] = z.switched[ZD_KBD] = z.switched[ZD_MOUSE] = true;
    std::string w;
    struct Case {
        ZoomDev dev;
        unsigned code;
        int err;
    } cases[] = {
        {ZD_SCREEN, PPI_ENABLE, EINVAL},  {ZD_KBD, PPI_ENABLE, 0},
        {ZD_KBD, MIOC_ACQUIRE, EINVAL},   {ZD_SCREEN, MIOC_ACQUIRE, 0},
        {ZD_KBD, PPI_DISCONNECT, EINVAL}, {ZD_MOUSE, 0xAF99, EINVAL},
    };
    // The cases share one ZoomDevices: the accepted PPI_ENABLE and MIOC_ACQUIRE are what set ppi
    // and held, checked after the loop.
    for (const Case& k : cases)
        EXPECT_EQ(zoom_control(z, c, kV86, k.dev, k.code, nullptr, 0, &w).err, k.err)
            << std::hex << k.code;
    EXPECT_TRUE(z.ppi);
    EXPECT_TRUE(z.held);
    zoom_control(z, c, kV86, ZD_KBD, PPI_DISABLE, nullptr, 0, &w);
    EXPECT_FALSE(z.ppi);
    EXPECT_FALSE(z.switched[ZD_SCREEN] || z.switched[ZD_KBD]);
    EXPECT_TRUE(z.switched[ZD_MOUSE]);  // until PPI_DISCONNECT
    zoom_control(z, c, kV86, ZD_MOUSE, PPI_DISCONNECT, nullptr, 0, &w);
    EXPECT_FALSE(z.switched[ZD_MOUSE]);
}

// A result of 0 means no fault is set, both for a control never given one and for a one-time fault
// already taken.
TEST(SimZoomDevices, OneTimeFaultIsUsedUpAndAStandingOneStays) {
    Faults f;
    f[MIOC_RELEASE] = {EBUSY, false};
    f[PPI_ENABLE] = {EINTR, true};
    EXPECT_EQ(fault_take(f, MIOC_RELEASE), EBUSY);
    EXPECT_EQ(fault_take(f, MIOC_RELEASE), 0);
    for (int i = 0; i < 3; i++) EXPECT_EQ(fault_take(f, PPI_ENABLE), EINTR);
    EXPECT_EQ(fault_take(f, MIOC_ACQUIRE), 0);
}

// The errno may be a name or a number, so "4" gives EINTR, and it defaults to EIO. Zero is
// refused, as fault_take() uses it for no fault.
TEST(SimZoomDevices, FailCommandTakesANameAnErrnoAndAlways) {
    struct Case {
        const char* words;
        bool ok;
        unsigned code;
        Fault fault;
    } cases[] = {
        {"MIOC_RELEASE", true, MIOC_RELEASE, {EIO, false}},
        {"MIOC_RELEASE EBUSY", true, MIOC_RELEASE, {EBUSY, false}},
        {"MIOC_RELEASE 4", true, MIOC_RELEASE, {EINTR, false}},
        {"TCSETAW always", true, CON_TCSETAW, {EIO, true}},
        {"VT_SETMODE EINVAL always", true, VT_SETMODE, {EINVAL, true}},
        {"NOSUCH", false, 0, {}},
        {"MIOC_RELEASE EWHAT", false, 0, {}},
        {"MIOC_RELEASE 0", false, 0, {}},
        {"MIOC_RELEASE EIO sometimes", false, 0, {}},
        {"MIOC_RELEASE EIO always more", false, 0, {}},
        {"", false, 0, {}},
    };
    for (const Case& k : cases) {
        Faults f;
        EXPECT_EQ(fault_command(f, k.words), k.ok) << k.words;
        // A refused command must leave the table empty. Being an ASSERT, it also guards the
        // f.begin() reads below.
        ASSERT_EQ(f.size(), k.ok ? 1u : 0u) << k.words;
        if (!k.ok) continue;
        EXPECT_EQ(f.begin()->first, k.code) << k.words;
        EXPECT_EQ(f.begin()->second.err, k.fault.err) << k.words;
        EXPECT_EQ(f.begin()->second.always, k.fault.always) << k.words;
    }
    Faults f;
    fault_command(f, "PPI_ENABLE");
    fault_command(f, "SETZOOM always");
    // The leading space is deliberate: "off" must be recognised with it and clear one-time and
    // standing faults alike.
    EXPECT_TRUE(fault_command(f, " off"));
    EXPECT_TRUE(f.empty());
}

}  // namespace
