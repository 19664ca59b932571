/*
 * Drives the simulated console directly through its open, close, switch, abandon and ioctl
 * functions and checks replies, signals and state. io() wraps console_ioctl, with terminal 0
 * standing for the console itself, and mode_rec() builds the records for VT_SETMODE. zoomed()
 * brings terminal 2 to the active, process-controlled state from which the switching tests start.
 * Signals pile up in c.signals until they are cleared, so some tests empty the list just before
 * the step they check.
 */
#include <cerrno>
#include <vector>

#include <gtest/gtest.h>

#include "console.h"
#include "le_bytes.h"
#include "rondel.h"

namespace {

// Three different numbers, so that a signal stored or sent in another's place shows up.
constexpr int kRel = 16, kAcq = 17, kFr = 15;

// The mode is in byte 0, byte 1 stays zero, and the signals follow as 16-bit little-endian values.
// With kRel, kAcq and kFr, bytes 2 to 7 are 10 00 11 00 0f 00.
std::vector<uint8_t> mode_rec(uint8_t mode, unsigned rel, unsigned acq, unsigned fr) {
    std::vector<uint8_t> m(kVtModeSize, 0);
    m[0] = mode;
    put_le16(&m[2], rel);
    put_le16(&m[4], acq);
    put_le16(&m[6], fr);
    return m;
}

ConsoleReply io(Console& c, int vt, unsigned code, long arg = 0, const std::vector<uint8_t>& in = {}) {
    return console_ioctl(c, vt, code, arg, in.data(), in.size());
}

// A console where terminal 2 is open and process-controlled, as a zoom
// leaves it once it has switched there.
Console zoomed() {
    Console c;
    EXPECT_TRUE(console_open(c, 2));
    EXPECT_EQ(io(c, 2, VT_SETMODE, 0, mode_rec(VT_PROCESS, kRel, kAcq, kFr)).ret, 0);
    EXPECT_EQ(io(c, 2, VT_ACTIVATE, 2).ret, 0);
    EXPECT_EQ(io(c, 2, VT_WAITACTIVE, 2).ret, 0);
    EXPECT_EQ(c.active, 2);
    // The acquire signal goes only to a terminal that was process-controlled
    // when it was switched to.
    EXPECT_EQ(c.signals, (std::vector<VtSignal>{{2, kAcq}}));
    c.signals.clear();
    return c;
}

TEST(SimConsole, OpenQueryNamesTheLowestFreeTerminalAndMinusOneWhenNone) {
    Console c;
    // Terminal 1 is in use from the start, so the lowest free one is 2.
    EXPECT_EQ(le32(io(c, 0, VT_OPENQRY).data.data()), 2u);
    console_open(c, 2);
    console_open(c, 4);
    EXPECT_EQ(le32(io(c, 0, VT_OPENQRY).data.data()), 3u);
    // This opens 4 a second time, but 5 just once, so the single close below is enough to free 5.
    for (int i = 3; i <= kConsoleVts; i++) console_open(c, i);
    // The reply is an unsigned 32-bit word; the cast turns 0xffffffff back into -1.
    EXPECT_EQ(static_cast<int32_t>(le32(io(c, 0, VT_OPENQRY).data.data())), -1);
    console_close(c, 5);
    EXPECT_EQ(le32(io(c, 0, VT_OPENQRY).data.data()), 5u);
    EXPECT_FALSE(console_open(c, kConsoleVts + 1));
    EXPECT_EQ(io(c, 5, CON_TCGETA).err, EBADF);   // closed terminals answer nothing
}

TEST(SimConsole, ControlsKeepWhatTheyAreGivenAndRefuseWhatTheyCannotTake) {
    struct Case {
        const char* what;
        unsigned code;
        long arg;
        std::vector<uint8_t> in;
        int err;
    } cases[] = {
        {"raw keyboard", KDSKBMODE, 0, {}, 0},
        {"keyboard mode 2", KDSKBMODE, 2, {}, EINVAL},
        {"graphics", KDSETMODE, 1, {}, 0},
        {"display mode -1", KDSETMODE, -1, {}, EINVAL},
        {"LEDs 5", KDSETLED, 5, {}, 0},
        {"LEDs 8", KDSETLED, 8, {}, EINVAL},
        {"short termio", CON_TCSETAW, 0, std::vector<uint8_t>(kTermioSize - 1), EINVAL},
        {"process mode", VT_SETMODE, 0, mode_rec(VT_PROCESS, kRel, kAcq, kFr), 0},
        {"process mode without acquire signal", VT_SETMODE, 0, mode_rec(VT_PROCESS, kRel, 0, kFr), EINVAL},
        {"mode 2", VT_SETMODE, 0, mode_rec(2, kRel, kAcq, kFr), EINVAL},
        {"MULT_CON_INIT", MULT_CON_INIT, 0, std::vector<uint8_t>(16), 0},
        {"short MULT_CON_INIT", MULT_CON_INIT, 0, std::vector<uint8_t>(12), EINVAL},
        {"SETZOOM", SETZOOM, 0, {0x10, 0x20}, 0},
        {"long SETZOOM", SETZOOM, 0, {0x10, 0x20, 0}, EINVAL},
        {"unknown control", 0x4B99, 0, {}, EINVAL},
        {"release with no switch waiting", VT_RELDISP, 1, {}, EINVAL},
        {"activate a closed terminal", VT_ACTIVATE, 7, {}, ENXIO},
    };
    for (const Case& k : cases) {
        // A fresh console for each row keeps the state set by one control from changing the
        // outcome of the next.
        Console c;
        console_open(c, 3);
        ConsoleReply r = io(c, 3, k.code, k.arg, k.in);
        EXPECT_EQ(r.err, k.err) << k.what;
        EXPECT_EQ(r.ret, k.err ? -1 : 0) << k.what;
    }
    Console c;
    console_open(c, 3);
    io(c, 3, KDSKBMODE, 0);
    io(c, 3, KDSETMODE, 1);
    io(c, 3, KDSETLED, 5);
    EXPECT_EQ(c.vt[3].kbmode, 0);
    EXPECT_EQ(c.vt[3].kdmode, 1);
    // Set through terminal 3 and read through the console: the LEDs are shared, unlike the termio
    // settings checked below.
    EXPECT_EQ(le32(io(c, 0, KDGETLED).data.data()), 5u);
    std::vector<uint8_t> t = io(c, 0, CON_TCGETA).data;
    ASSERT_EQ(t.size(), kTermioSize);
    // Two changes make the record differ from the one just read from the console, which the
    // inequality check below depends on.
    t[8 + VMIN_INDEX] = 1;
    put_le16(&t[6], 0);
    EXPECT_EQ(io(c, 3, CON_TCSETAW, 0, t).ret, 0);
    EXPECT_EQ(io(c, 3, CON_TCGETA).data, t);
    EXPECT_NE(io(c, 0, CON_TCGETA).data, t);   // the console keeps its own settings
    EXPECT_EQ(io(c, 3, VT_SETMODE, 0, mode_rec(VT_PROCESS, kRel, kAcq, kFr)).ret, 0);
    EXPECT_EQ(io(c, 3, VT_GETMODE).data, mode_rec(VT_PROCESS, kRel, kAcq, kFr));
    // This control's answer is the return value itself, so a positive ret is not an error here.
    EXPECT_EQ(io(c, 3, KDCONTYPE).ret, c.contype);
}

TEST(SimConsole, SwitchingAwayAsksForTheReleaseAndGoesAheadOnlyWhenAllowed) {
    struct Case {
        const char* what;
        long answer;
        int active_after, refusals;
        std::vector<VtSignal> signals;
    } cases[] = {
        {"allowed", 1, 1, 0, {{2, kRel}}},
        {"refused", 0, 2, 1, {{2, kRel}}},
    };
    for (const Case& k : cases) {
        Console c = zoomed();
        // Success means that the switch was accepted, not that it is done: terminal 2 is
        // process-controlled and must answer its release signal first.
        EXPECT_EQ(console_switch(c, 1), 0) << k.what;
        EXPECT_EQ(c.active, 2) << k.what;   // nothing moves until the answer
        // The wait does not block while the switch is undecided; it reports EAGAIN and leaves the
        // caller to try again.
        EXPECT_EQ(io(c, 2, VT_WAITACTIVE, 1).err, EAGAIN) << k.what;
        // One switch can wait at a time, so even a repeat of the same request is turned away.
        EXPECT_EQ(console_switch(c, 1), EBUSY) << k.what;
        EXPECT_EQ(io(c, 1, VT_RELDISP, k.answer).err, EINVAL) << k.what;   // only the releasing terminal answers
        // An answer of 1 lets the switch go to terminal 1; 0 keeps terminal 2 active and counts a
        // refusal. Either way nothing is left pending.
        EXPECT_EQ(io(c, 2, VT_RELDISP, k.answer).ret, 0) << k.what;
        EXPECT_EQ(c.active, k.active_after) << k.what;
        EXPECT_EQ(c.refusals, k.refusals) << k.what;
        EXPECT_EQ(c.signals, k.signals) << k.what;
        EXPECT_EQ(c.pending, 0) << k.what;
        std::vector<uint8_t> s = io(c, 0, VT_GETSTATE).data;
        ASSERT_EQ(s.size(), kVtStatSize);
        EXPECT_EQ(le16(&s[0]), static_cast<unsigned>(k.active_after)) << k.what;
        // Bit n stands for open terminal n, so terminals 1 and 2 give 2 | 4 = 6, whichever of them
        // is active.
        EXPECT_EQ(le16(&s[4]), (1u << 1) | (1u << 2)) << k.what;
    }
}

TEST(SimConsole, ComingBackSignalsTheAcquisitionAndClosingEndsProcessControl) {
    Console c = zoomed();
    console_switch(c, 1);
    io(c, 2, VT_RELDISP, 1);
    c.signals.clear();
    // Terminal 1 is automatic, so the switch happens at once and terminal 2 gets its acquire
    // signal.
    EXPECT_EQ(console_switch(c, 2), 0);
    EXPECT_EQ(c.signals, (std::vector<VtSignal>{{2, kAcq}}));
    // Argument 2 acknowledges an acquisition and is accepted with no switch waiting, where 1 would
    // give EINVAL.
    EXPECT_EQ(io(c, 2, VT_RELDISP, 2).ret, 0);
    EXPECT_EQ(io(c, 0, VT_RELDISP, 2).ret, 0);   // the console speaks for the active terminal
    // A terminal closed while a switch waits for it lets the switch go.
    c.signals.clear();
    console_switch(c, 1);
    console_close(c, 2);
    EXPECT_EQ(c.active, 1);
    EXPECT_EQ(c.vt[2].mode, VT_AUTO);
    EXPECT_FALSE(c.vt[2].is_open());
    // The release request is the only signal: terminal 1 is not process-controlled, so becoming
    // active sends it nothing.
    EXPECT_EQ(c.signals, (std::vector<VtSignal>{{2, kRel}}));
}

TEST(SimConsole, TerminalsAnswerTheZoomsQueriesWithTheDriversValues) {
    struct Case {
        int disptype, monitor;
    } cases[] = {{1, 0}, {2, 0}, {3, 1}, {4, 2}, {5, 3}};
    // Types 1 and 2 both report monitor 0; from 3 on the monitor is the type less 2, so type 5
    // gives 3.
    for (const Case& k : cases) {
        Console c;
        c.disptype = k.disptype;
        console_open(c, 4);
        std::vector<uint8_t> d = io(c, 4, KDDISPINFO).data;
        ASSERT_EQ(d.size(), 8u);
        EXPECT_EQ(le32(&d[0]), static_cast<uint32_t>(k.disptype));
        EXPECT_EQ(le32(&d[4]), static_cast<uint32_t>(k.monitor));
    }
    Console c;
    // Display type 0 has no monitor to report, and the query fails instead of returning a record.
    c.disptype = 0;
    EXPECT_EQ(io(c, 1, KDDISPINFO).err, EINVAL);
    console_open(c, 4);
    std::vector<uint8_t> mc(16, 0);
    put_le32(&mc[0], 11);
    put_le32(&mc[4], 22);
    std::vector<uint8_t> r = io(c, 4, MULT_CON_INIT, 0, mc).data;
    ASSERT_EQ(r.size(), 16u);
    // The caller's first two words come back unchanged; the last two are filled in with values
    // derived from the terminal number.
    EXPECT_EQ(le32(&r[0]), 11u);
    EXPECT_EQ(le32(&r[4]), 22u);
    EXPECT_EQ(le32(&r[8]), console_mc_id(4));
    EXPECT_EQ(le32(&r[12]), console_mc_data(4));
    EXPECT_NE(console_mc_id(4), 0u);
    EXPECT_NE(console_mc_data(4), 0u);
    EXPECT_EQ(c.mc_vt, 4);
    EXPECT_EQ(io(c, 0, MULT_CON_INIT, 0, mc).err, EINVAL);   // a terminal's, not the console's
    r = io(c, 4, GETPPIFUNC).data;
    EXPECT_EQ(r, std::vector<uint8_t>(kPpiDescriptor, kPpiDescriptor + 12));
}

TEST(SimConsole, TerminalStaysOpenUntilItsLastCloseAndForgetsItsHotKeyThen) {
    Console c = zoomed();
    // Opens are counted: zoomed() made the first, so the first close below must leave the mode,
    // the hot key and the active terminal alone.
    console_open(c, 2);   // a second descriptor
    EXPECT_EQ(io(c, 2, SETZOOM, 0, {0x10, 0x20}).ret, 0);
    console_close(c, 2);
    EXPECT_TRUE(c.vt[2].is_open());
    EXPECT_EQ(c.vt[2].mode, VT_PROCESS);
    EXPECT_TRUE(c.zoom_set);
    EXPECT_EQ(c.active, 2);
    console_close(c, 2);
    EXPECT_FALSE(c.vt[2].is_open());
    // The hot key goes with the last close, as does the terminal's place as the active one.
    EXPECT_FALSE(c.zoom_set);
    EXPECT_EQ(c.active, 1);   // X's terminal again
}

TEST(SimConsole, AbandonedTerminalLetsAWaitingSwitchGoAhead) {
    Console c = zoomed();
    EXPECT_EQ(console_switch(c, 1), 0);
    EXPECT_EQ(c.active, 2);
    console_abandon(c, 2);
    // Abandoning makes the terminal automatic, which stands in for the release it never gave.
    // Unlike a close, it leaves the descriptor count alone, so the terminal stays open.
    EXPECT_EQ(c.active, 1);
    EXPECT_EQ(c.pending, 0);
    EXPECT_EQ(c.vt[2].mode, VT_AUTO);
    EXPECT_TRUE(c.vt[2].is_open());
    EXPECT_EQ(console_switch(c, 2), 0);   // automatic now: no release asked
    EXPECT_EQ(c.active, 2);
}

// Found by fuzzing: X's terminal process-controlled, a switch to terminal 2
// waiting for its release, and terminal 2 closed meanwhile. The release
// must not make the closed terminal the active one.
TEST(SimConsole, SwitchWaitingForAClosedTerminalIsDropped) {
    Console c;
    ASSERT_TRUE(console_open(c, 2));
    // Terminal 0 acts on the active terminal here, so it is terminal 1 that becomes
    // process-controlled.
    ASSERT_EQ(io(c, 0, VT_SETMODE, 0, mode_rec(VT_PROCESS, kRel, kAcq, kFr)).ret, 0);
    ASSERT_EQ(io(c, 2, VT_ACTIVATE, 2).ret, 0);
    // VT_ACTIVATE returned 0 although the switch is only waiting; pending holds its target.
    EXPECT_EQ(c.pending, 2);
    console_close(c, 2);
    EXPECT_EQ(c.pending, 0);
    EXPECT_EQ(io(c, 1, VT_RELDISP, 1).err, EINVAL);   // nothing left to release for
    EXPECT_EQ(c.active, 1);
    EXPECT_TRUE(c.vt[c.active].is_open());
}

TEST(SimConsole, ControlNamesGoBothWays) {
    const unsigned codes[] = {KDDISPTYPE,    CON_TCGETA,   VT_WAITACTIVE,
                              KDDISPINFO, MIOC_RELEASE, SETPPIFUNC};
    for (unsigned code : codes)
        EXPECT_EQ(control_code(control_name(code)), code) << std::hex << code;
    // The lookup also takes this name without the CON_ prefix.
    EXPECT_EQ(control_code("TCGETA"), static_cast<unsigned>(CON_TCGETA));
    EXPECT_EQ(control_code("NOSUCH"), 0u);
    EXPECT_EQ(control_name(0x1234), nullptr);
}

}  // namespace
