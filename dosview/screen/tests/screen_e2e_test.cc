// valo under a private X server, driven through the simulated emulator:
// what the window shows, checked by its pixels.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "rgbgrab.h"
#include "xinput.h"
#include "xmotif.h"
#include "xwin.h"
#include "session.h"
#include "xharness.h"

namespace {

// The pixel checks rest on these sizes: the margin around the text and one 6x13 character cell. An
// 80 by 25 screen is therefore 80*6 + 2*2 = 484 pixels wide and 25*13 + 2*2 = 329 high, the
// numbers the window size checks expect.
constexpr int kBorder = 2, kCw = 6, kCh = 13;
// RGB values that are compared directly with grabbed pixels. That holds on the default 24-deep
// screen; at depth 8 a pixel value can be a colormap index instead.
constexpr uint32_t kBlack = 0x000000, kBlue = 0x0000AA, kRed = 0xAA0000, kGray = 0xAAAAAA,
                   kYellow = 0xFFFF55, kWhite = 0xFFFFFF, kBrown = 0xAA5500;

// One run of valo against a simulated DOS session, with an X server of its own, so that tests do
// not see each other's windows. Call start() first and go on only if it returned true: until then
// win is 0 and there is nothing to grab.
class Session {
  public:
    // The X server is started first because its display name goes into the environment of the
    // session, and the window is looked for only once the simulator has reported ready. The first
    // step that fails ends the start with false.
    bool start(const std::string& adapter, const std::vector<std::string>& extra_env = {},
               const std::string& screen = "1024x768x24") {
        if (!x.start({"-fp", std::string(VALO_FONT_DIR) + ",/usr/share/fonts/X11/misc,built-ins"}, screen))
            return false;
        // Only the directory of the defaults file is kept: /a/b/Name becomes /a/b/%N, and Xt puts
        // the application's class name in place of %N.
        std::string ad = VALO_APPDEFAULTS;
        std::vector<std::string> env = {"DISPLAY=" + x.display(), "LANG=En",
                                        "XFILESEARCHPATH=" + ad.substr(0, ad.rfind('/')) + "/%N",
                                        "VALO_LOG=" + log() + ":10c0", "-XENVIRONMENT", "-XAPPLRESDIR"};
        // The caller's entries go last, so an XENVIRONMENT=file from a test stands after the bare
        // -XENVIRONMENT entry above.
        env.insert(env.end(), extra_env.begin(), extra_env.end());
        if (!session.start({"--adapter", adapter}, env)) return false;
        if (ask("wait-ready 10") != "ok ready") return false;
        win = xh::find_window(x.dpy(), "DOS", 10000);
        return win != 0;
    }
    std::string ask(const std::string& cmd) { return session.ask(cmd, 10000); }
    std::string log() const { return session.path("valo.log"); }
    std::string stderr_text() const { return session.stderr_text(); }
    // Counts lines, not occurrences: a line that holds the text twice counts once. The file is
    // read from the beginning on each call, so the count covers the whole run, and tests that want
    // the work of one step subtract an earlier count. A log that cannot be opened counts as 0.
    int count_in_log(const std::string& what) {
        std::ifstream f(log());
        std::string line;
        int n = 0;
        while (std::getline(f, line))
            if (line.find(what) != std::string::npos) n++;
        return n;
    }
    xh::Image grab() { return xh::grab(x.dpy(), win); }
    // The pixels of one text cell.
    std::vector<uint32_t> cell(const xh::Image& img, int row, int col) {
        std::vector<uint32_t> p;
        // Pixels are stored scan line by scan line, so pixel (x, y) of the cell is element y * kCw
        // + x. Cell (3, 10) begins at x = 2 + 10*6 = 62 and y = 2 + 3*13 = 41 in the window.
        for (int y = 0; y < kCh; y++)
            for (int x = 0; x < kCw; x++) p.push_back(img.at(kBorder + col * kCw + x, kBorder + row * kCh + y));
        return p;
    }
    // Joins the cells one after another, so the result is ordered by cell and not by scan line.
    // That is enough to compare two rows for equality, and it leaves the window's margin out of
    // the comparison.
    std::vector<uint32_t> text_row(const xh::Image& img, int row, int ncols = 80) {
        std::vector<uint32_t> p;
        for (int c = 0; c < ncols; c++) {
            std::vector<uint32_t> k = cell(img, row, c);
            p.insert(p.end(), k.begin(), k.end());
        }
        return p;
    }
    // Grabs the window again on each try until the cell holds exactly the given set of colours, or
    // the time is up. The match runs both ways: a blank blue cell fails {yellow, blue}, and a cell
    // with a glyph in it fails {black}. It tells nothing about which glyph is drawn.
    bool cell_is(int row, int col, const std::vector<uint32_t>& colours, int ms = 5000) {
        return xh::eventually(ms, [&] {
            std::vector<uint32_t> px = cell(grab(), row, col);
            for (uint32_t c : colours) {
                bool seen = false;
                for (uint32_t p : px) seen |= p == c;
                if (!seen) return false;
            }
            // The other direction: a pixel outside the set, such as one left over from an earlier
            // picture, fails the cell.
            for (uint32_t p : px) {
                bool known = false;
                for (uint32_t c : colours) known |= p == c;
                if (!known) return false;
            }
            return true;
        });
    }

    xh::Xvfb x;
    SimSession session;  // after x: it ends before the server does
    Window win = 0;
};

TEST(ScreenE2E, TextShowsInTheColoursOfItsAttribute) {
    Session s;
    ASSERT_TRUE(s.start("vga"));
    // The high digit of the attribute is the background and the low one the foreground: 1e is
    // yellow (e) on blue (1), and 4f below is white on red.
    EXPECT_EQ(s.ask("text 0 0 1e Hi"), "ok");
    EXPECT_EQ(s.ask("text 3 10 4f W"), "ok");
    // The cursor sits on the i, so the H keeps its own colours. Swapping 1e gives e1, and with
    // three background bits e (14) becomes 6, which is brown.
    EXPECT_EQ(s.ask("cursor 0 1"), "ok");
    EXPECT_EQ(s.ask("update wait"), "ok released");
    EXPECT_TRUE(s.cell_is(0, 0, {kYellow, kBlue}));
    EXPECT_TRUE(s.cell_is(3, 10, {kWhite, kRed}));
    // The cell just after the text must stay black, which shows that the blue background ends with
    // the last character.
    EXPECT_TRUE(s.cell_is(0, 2, {kBlack}));
    // The cursor swaps the colours; the swapped background has three bits,
    // so yellow on blue becomes blue on brown.
    EXPECT_TRUE(s.cell_is(0, 1, {kBlue, kBrown}));
}

// Runs the same screen through each adapter in turn with a new session. The colours expected are
// the same for mono and herc as for the colour adapters, and cell 24,79 is the last one of the
// screen, so a wrong row length or start address would show there.
TEST(ScreenE2E, EveryAdapterIsReadFromItsOwnRecord) {
    for (const char* adapter : {"mono", "cga", "ega", "vga", "herc"}) {
        Session s;
        ASSERT_TRUE(s.start(adapter)) << adapter;
        s.ask("text 1 1 70 R");
        s.ask("text 24 79 1e E");
        // The cursor stands on a blank cell away from both letters: inverted, a blank is solid
        // gray, which no other cell looked at here is.
        s.ask("cursor 3 3");
        EXPECT_EQ(s.ask("update wait"), "ok released") << adapter;
        EXPECT_TRUE(s.cell_is(1, 1, {kBlack, kGray})) << adapter;
        EXPECT_TRUE(s.cell_is(24, 79, {kYellow, kBlue})) << adapter;
        EXPECT_TRUE(s.cell_is(3, 3, {kGray})) << adapter;  // the cursor
    }
}

TEST(ScreenE2E, BoxDrawingComesFromTheCodePageFont) {
    Session s;
    ASSERT_TRUE(s.start("vga"));
    // 0xC4 is the horizontal line in code pages 437 and 850.
    EXPECT_EQ(s.ask("text 1 0 07 \xc4\xc4-"), "ok");
    EXPECT_EQ(s.ask("update wait"), "ok released");
    ASSERT_TRUE(s.cell_is(1, 0, {kGray, kBlack}));
    // Both cells are judged from one picture, taken after the wait above has seen the text drawn.
    xh::Image img = s.grab();
    // Looks for a scan line of the cell that is gray over its full width of six pixels. The line
    // character has one, so two of them side by side join up; the hyphen leaves a gap at an edge.
    auto full_line = [&](int col) {
        std::vector<uint32_t> px = s.cell(img, 1, col);
        for (int y = 0; y < kCh; y++) {
            bool all = true;
            for (int x = 0; x < kCw; x++) all &= px[y * kCw + x] == kGray;
            if (all) return true;
        }
        return false;
    };
    EXPECT_TRUE(full_line(0));   // joins its neighbour across the whole cell
    EXPECT_FALSE(full_line(2));  // a hyphen does not
}

TEST(ScreenE2E, CodePageChangeLoadsItsFontAndRedraws) {
    Session s;
    ASSERT_TRUE(s.start("vga"));
    // 0x9B is o-slash in code page 850 and the cent sign in 437.
    s.ask("text 0 0 07 \x9b");
    // Keeps the inverted cursor cell away from row 0, whose pixels are compared below.
    s.ask("cursor 5 0");
    EXPECT_EQ(s.ask("update wait"), "ok released");
    ASSERT_TRUE(s.cell_is(0, 0, {kGray, kBlack}));
    std::vector<uint32_t> cp850 = s.cell(s.grab(), 0, 0);
    // The record's code page is looked at when the record has news.
    EXPECT_EQ(s.ask("set codepage 437"), "ok");
    EXPECT_EQ(s.ask("text 2 0 07 chcp 437"), "ok");
    EXPECT_EQ(s.ask("update wait"), "ok released");
    // Nothing has written to row 0 since the first picture, so its pixels can change only if the
    // rows that did not change are redrawn in the new font as well.
    EXPECT_TRUE(xh::eventually(5000, [&] { return s.cell(s.grab(), 0, 0) != cp850; }));
    EXPECT_EQ(s.count_in_log("change_font(0) to '437' 6x13pc437"), 1);
    std::vector<uint32_t> cp437 = s.cell(s.grab(), 0, 0);
    // No font for 999: the old one stays. 1000 is no code page at all.
    for (const char* cp : {"999", "1000"}) {
        // Each pass also writes a different text, chcp 999 and then chcp 1000, so that the record
        // has news and the code page is looked at.
        EXPECT_EQ(s.ask(std::string("set codepage ") + cp), "ok");
        EXPECT_EQ(s.ask(std::string("text 2 0 07 chcp ") + cp), "ok");
        EXPECT_EQ(s.ask("update wait"), "ok released");
    }
    // One more round while 1000 is still set. The counts below then also show that the complaint
    // about 999 is not repeated.
    EXPECT_EQ(s.ask("update wait"), "ok released");
    EXPECT_EQ(s.count_in_log("Can't find font for codepage '999'"), 1);
    EXPECT_NE(s.stderr_text().find("dos: Couldn't find a font for code page '999'.\nNot changing fonts.\n"),
              std::string::npos)
        << s.stderr_text();
    EXPECT_EQ(s.count_in_log("change_font(0) to '1000'"), 0);
    // The same character still has the pixels of the 437 font, so neither refused code page
    // disturbed the picture.
    EXPECT_EQ(s.cell(s.grab(), 0, 0), cp437);
}

TEST(ScreenE2E, FullScreenScrollIsOneCopyAndDrawnRight) {
    Session s;
    ASSERT_TRUE(s.start("vga"));
    // The number makes each row different, so a row copied to the wrong place cannot pass for the
    // right one.
    for (int r = 0; r < 25; r++) s.ask("text " + std::to_string(r) + " 0 07 line " + std::to_string(r) + " of the text");
    s.ask("cursor 24 0");
    EXPECT_EQ(s.ask("update wait"), "ok released");
    ASSERT_TRUE(s.cell_is(24, 0, {kGray, kBlack}));
    xh::Image before = s.grab();
    // Filling the screen may already have logged copies, so only the difference from here on is
    // checked.
    int copies = s.count_in_log("Scroll: amount=");
    EXPECT_EQ(s.ask("scroll 1"), "ok");
    // Written from column 1 because the cursor is in column 0, where the cell would be inverted
    // and not yellow on blue.
    EXPECT_EQ(s.ask("text 24 1 1e fresh"), "ok");
    EXPECT_EQ(s.ask("update wait"), "ok released");
    ASSERT_TRUE(s.cell_is(24, 1, {kYellow, kBlue}));
    xh::Image after = s.grab();
    // Row r must now hold what row r + 1 held, for r = 0 to 22. Row 23 is left out: its source is
    // the old row 24, which was grabbed with the cursor drawn in column 0.
    for (int r = 0; r < 23; r++) EXPECT_EQ(s.text_row(after, r), s.text_row(before, r + 1)) << "row " << r;
    EXPECT_EQ(s.count_in_log("Scroll: amount=") - copies, 1);
}

// Scrolls under a window that covers part of valo's: the parts the copies
// could not take come back as graphics exposures, and once the cover is
// gone the window shows exactly what a full repaint draws.
TEST(ScreenE2E, ScrollUnderACoveringWindowEndsAsAFullRepaint) {
    Session s;
    ASSERT_TRUE(s.start("vga"));
    auto line = [](int i) { return "line " + std::to_string(i) + " of the text, with some more words"; };
    for (int r = 0; r < 25; r++) s.ask("text " + std::to_string(r) + " 0 1e " + line(r));
    s.ask("cursor 24 0");
    EXPECT_EQ(s.ask("update wait"), "ok released");
    ASSERT_TRUE(s.cell_is(24, 2, {kYellow, kBlue}));
    Display* dpy = s.x.dpy();
    int x, y;
    ::Window child;
    // Turns the window's origin into root coordinates, since the cover is a child of the root and
    // has to be placed over valo's window wherever that lies.
    XTranslateCoordinates(dpy, s.win, DefaultRootWindow(dpy), 0, 0, &x, &y, &child);
    XSetWindowAttributes a = {};
    // Keeps a window manager from moving or decorating the cover. At 40,60 and 200x120 pixels it
    // hides columns 6 to 39 of rows 4 to 13, so each scroll copies from and into hidden cells.
    a.override_redirect = True;
    a.background_pixel = WhitePixel(dpy, DefaultScreen(dpy));
    ::Window cover = XCreateWindow(dpy, DefaultRootWindow(dpy), x + 40, y + 60, 200, 120, 0,
                                   CopyFromParent, InputOutput, CopyFromParent,
                                   CWOverrideRedirect | CWBackPixel, &a);
    XMapRaised(dpy, cover);
    XSync(dpy, False);
    ASSERT_TRUE(xh::wait_mapped(dpy, cover));
    int copies = s.count_in_log("Scroll: amount=");
    for (int i = 25; i < 35; i++) {
        s.ask("scroll 1");
        // The update is awaited inside the loop so that the scrolls are not gathered into a single
        // larger one; the count of ten copies below depends on it.
        s.ask("text 24 0 1e " + line(i));
        ASSERT_EQ(s.ask("update wait"), "ok released");
    }
    // The trace may still be on its way to the file.
    EXPECT_TRUE(xh::eventually(3000, [&] { return s.count_in_log("Scroll: amount=") - copies == 10; }))
        << s.count_in_log("Scroll: amount=") - copies << " scroll copies";
    XDestroyWindow(dpy, cover);
    XSync(dpy, False);
    // Two passes of valo's loop: the cover's exposure is handled.
    s.ask("update wait");
    s.ask("update wait");
    // The picture left by the copies and the repairs, taken before the window is unmapped. The one
    // taken after mapping it again is the reference.
    xh::Image scrolled = s.grab();
    // Unmapping and mapping makes the server ask for the contents anew, which forces a repaint
    // that owes nothing to the earlier copies.
    XUnmapWindow(dpy, s.win);
    XSync(dpy, False);
    XMapWindow(dpy, s.win);
    XSync(dpy, False);
    ASSERT_TRUE(xh::wait_mapped(dpy, s.win));
    s.ask("update wait");
    s.ask("update wait");
    xh::Image repainted = s.grab();
    for (int r = 0; r < 25; r++) EXPECT_EQ(s.text_row(scrolled, r), s.text_row(repainted, r)) << "row " << r;
    EXPECT_EQ(s.ask("screen").substr(3, 8), "line 10 ");
}

TEST(ScreenE2E, CursorCellIsInvertedAndFollowsTheCursor) {
    Session s;
    ASSERT_TRUE(s.start("cga"));
    s.ask("text 2 0 07 C:\\>");
    // The prompt fills columns 0 to 3, so the cursor is on the blank after it: solid gray when
    // inverted, solid black when not.
    s.ask("cursor 2 4");
    EXPECT_EQ(s.ask("update wait"), "ok released");
    EXPECT_TRUE(s.cell_is(2, 4, {kGray}));
    EXPECT_TRUE(s.cell_is(2, 3, {kGray, kBlack}));
    s.ask("cursor 2 6");
    EXPECT_EQ(s.ask("update wait"), "ok released");
    EXPECT_TRUE(s.cell_is(2, 6, {kGray}));
    // Moving the cursor must also restore the cell it left, not just invert the new one.
    EXPECT_TRUE(s.cell_is(2, 4, {kBlack}));
    // Switched off in register 10: no cursor drawn.
    s.ask("set cursor_start 0x26");
    // Moved as well, to a blank cell that would turn gray if the cursor were still drawn.
    s.ask("cursor 2 8");
    EXPECT_EQ(s.ask("update wait"), "ok released");
    EXPECT_TRUE(s.cell_is(2, 8, {kBlack}));
}

TEST(ScreenE2E, UnmapAndMapRepaintsTheWindow) {
    Session s;
    ASSERT_TRUE(s.start("vga"));
    // Rows 0, 3, 6 and so on up to 24, so the wait below for row 24 looks at the last text
    // written.
    for (int r = 0; r < 25; r += 3) s.ask("text " + std::to_string(r) + " 5 1e row " + std::to_string(r));
    s.ask("cursor 0 0");
    EXPECT_EQ(s.ask("update wait"), "ok released");
    ASSERT_TRUE(s.cell_is(24, 5, {kYellow, kBlue}));
    xh::Image before = s.grab();
    Display* dpy = s.x.dpy();
    XUnmapWindow(dpy, s.win);
    XSync(dpy, False);
    // Waits until the window is really gone from view; otherwise the wait after mapping could be
    // satisfied by the state before it.
    ASSERT_TRUE(xh::eventually(3000, [&] {
        XWindowAttributes a;
        return XGetWindowAttributes(dpy, s.win, &a) && a.map_state != IsViewable;
    }));
    XMapWindow(dpy, s.win);
    ASSERT_TRUE(xh::wait_mapped(dpy, s.win));
    // Compares the whole window, margin included. It is polled because the window is mapped before
    // valo has finished drawing it.
    EXPECT_TRUE(xh::eventually(5000, [&] { return s.grab().pixels == before.pixels; }));
}

TEST(ScreenE2E, WindowIsSizedFromTheFontIn80And40Columns) {
    for (const char* mode : {"80", "40"}) {
        Session s;
        ASSERT_TRUE(s.start("cga"));
        // The switch to 40 columns is made in a running session, with the 80 column layout already
        // on the window, so that leftovers of the old layout would be seen.
        if (std::string(mode) == "40") {
            // The same memory read as 40 columns moves this to row 1.
            s.ask("text 0 40 4f XYZ");
            EXPECT_EQ(s.ask("update wait"), "ok released");
            ASSERT_TRUE(s.cell_is(0, 40, {kWhite, kRed}));
            // Cell 40 of the memory was row 0, column 40; with 40 cells to a row it is row 1,
            // column 0.
            s.ask("set mode 8");
            s.ask("set columns 40");
            // Enough text that the update is not a repaint of a cleared screen.
            for (int r = 2; r < 12; r++) s.ask("text " + std::to_string(r) + " 0 07 filler line");
        }
        s.ask("text 1 39 4f Z");
        s.ask("cursor 0 0");
        EXPECT_EQ(s.ask("update wait"), "ok released");
        EXPECT_TRUE(s.cell_is(1, 39, {kWhite, kRed})) << mode;
        if (std::string(mode) == "40") {  // the new layout is drawn whole
            EXPECT_TRUE(s.cell_is(1, 0, {kWhite, kRed}));
            // The red cell of the old layout now lies to the right of the 40 columns and must have
            // been blanked.
            EXPECT_TRUE(s.cell_is(0, 40, {kBlack}));
        }
        xh::Image img = s.grab();
        // The window keeps the size of 80 by 25 cells in both modes: 80*6 + 4 and 25*13 + 4.
        EXPECT_EQ(img.width, 484) << mode;
        EXPECT_EQ(img.height, 329) << mode;
    }
}

// A record that does not arrive whole must leave the window as it was and the session held; the
// next good read then brings the change. Short and failed reads are held to the same result.
TEST(ScreenE2E, ShortOrFailedReadIsNoChangeAndNoRelease) {
    Session s;
    ASSERT_TRUE(s.start("cga"));
    s.ask("text 0 0 1e old");
    s.ask("cursor 5 0");
    EXPECT_EQ(s.ask("update wait"), "ok released");
    ASSERT_TRUE(s.cell_is(0, 0, {kYellow, kBlue}));
    for (const char* how : {"reads short 1", "reads fail 1"}) {
        // Written once, before the bad read. That the second update shows it proves the change was
        // delayed and not lost.
        s.ask("text 0 0 4f new");
        EXPECT_EQ(s.ask(how), "ok");
        // The session stays held: the record never arrived whole.
        EXPECT_EQ(s.ask("update wait"), "error timeout") << how;
        // The old picture should already be there, so a short wait is enough.
        EXPECT_TRUE(s.cell_is(0, 0, {kYellow, kBlue}, 100)) << how;
        EXPECT_EQ(s.ask("update wait"), "ok released") << how;
        EXPECT_TRUE(s.cell_is(0, 0, {kWhite, kRed})) << how;
        // Puts the yellow on blue text back, the state from which the next pass starts.
        s.ask("text 0 0 1e old");
        EXPECT_EQ(s.ask("update wait"), "ok released");
    }
}

TEST(ScreenE2E, GraphicsModeResizesTheWindowAndTextComesBack) {
    Session s;
    ASSERT_TRUE(s.start("cga"));
    s.ask("text 0 0 1e text");
    s.ask("cursor 3 0");
    EXPECT_EQ(s.ask("update wait"), "ok released");
    ASSERT_TRUE(s.cell_is(0, 0, {kYellow, kBlue}));
    // Polls the size, because the resize reaches the server some time after the session is
    // released.
    auto size_is = [&](int w, int h) {
        return xh::eventually(5000, [&] {
            XWindowAttributes a;
            return XGetWindowAttributes(s.x.dpy(), s.win, &a) && a.width == w && a.height == h;
        });
    };
    // In these graphics modes the window is exactly the picture, without the margin that text has:
    // 320 and not 324 pixels wide.
    const struct {
        const char* mode;
        int w, h;
    } modes[] = {{"0x0a", 320, 200}, {"0x1a", 640, 200}};
    for (const auto& m : modes) {
        s.ask(std::string("set mode ") + m.mode);
        s.ask("text 1 0 07 x");  // something dirty
        EXPECT_EQ(s.ask("update wait"), "ok released");
        EXPECT_TRUE(size_is(m.w, m.h)) << m.mode;
        s.ask("set mode 0x09");
        s.ask("text 1 0 07 y");
        EXPECT_EQ(s.ask("update wait"), "ok released");
        EXPECT_TRUE(size_is(484, 329)) << m.mode;
        // Row 0 was written before the graphics mode and not touched since, so it can only come
        // back by a redraw of the whole text screen.
        EXPECT_TRUE(s.cell_is(0, 0, {kYellow, kBlue})) << m.mode;
    }
}

TEST(ScreenE2E, UnshownGraphicsModesSayItOnce) {
    Session s;
    ASSERT_TRUE(s.start("vga"));
    s.ask("cursor 5 0");
    s.ask("text 0 0 1e text");
    EXPECT_EQ(s.ask("update wait"), "ok released");
    ASSERT_TRUE(s.cell_is(0, 0, {kYellow, kBlue}));
    // A B0000 graphics mode: one message, the window keeps its picture.
    s.ask("set grx_misc 0x09");
    // Three updates with different text, each a fresh occasion for the message. If it were given
    // on each one, the count below would be 3.
    for (int i = 0; i < 3; i++) {
        s.ask("text 1 0 07 " + std::to_string(i));
        EXPECT_EQ(s.ask("update wait"), "ok released");
    }
    EXPECT_TRUE(s.cell_is(0, 0, {kYellow, kBlue}));
    std::string err = s.stderr_text();
    // One message line, in the installed catalog's own words.
    EXPECT_NE(err.find("valo: the DOS session is in a graphics mode that this window cannot show."),
              std::string::npos)
        << err;
    // Counts the places where a message starts rather than searching once, since a single search
    // cannot tell one message from three.
    int lines = 0;
    for (size_t at = err.find("valo: "); at != std::string::npos; at = err.find("valo: ", at + 1)) lines++;
    EXPECT_EQ(lines, 1) << err;
    // Back to text: the text screen again, drawn whole.
    s.ask("set grx_misc 0x0e");
    s.ask("text 2 0 4f back");
    EXPECT_EQ(s.ask("update wait"), "ok released");
    EXPECT_TRUE(s.cell_is(2, 0, {kWhite, kRed}));
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(s.x.dpy(), s.win, &a));
    EXPECT_EQ(a.width, 484);
    EXPECT_EQ(a.height, 329);
}

TEST(ScreenE2E, NegativeGeometryPlacesTheWindowInTheCorner) {
    char t[] = "/tmp/valo_screen_res.XXXXXX";
    // mkdtemp writes the chosen name into its argument, which is why the template is an array and
    // not a string literal.
    ASSERT_TRUE(mkdtemp(t));
    std::string res = std::string(t) + "/resources";
    // The temporary stream closes the file at the end of this statement, so the resources are
    // complete before valo reads them.
    std::ofstream(res) << "DOS*geometry: 300x300-0-0\n";
    {
        // The session lives in an inner block, so valo has ended before the directory is removed.
        Session s;
        ASSERT_TRUE(s.start("vga", {"XENVIRONMENT=" + res}));
        XWindowAttributes a;
        // An offset of -0 puts the outer right edge, borders included, on the edge of the 1024
        // pixel screen. Without a border that is x = 1024 - 484 = 540 and y = 768 - 329 = 439.
        ASSERT_TRUE(xh::eventually(5000, [&] {
            return XGetWindowAttributes(s.x.dpy(), s.win, &a) && a.x + a.width + 2 * a.border_width == 1024;
        })) << a.x << "," << a.y << " " << a.width << "x" << a.height;
        EXPECT_EQ(a.y + a.height + 2 * a.border_width, 768);
        EXPECT_EQ(a.width, 484);  // the geometry's size is not used
        EXPECT_EQ(a.height, 329);
    }
    (void)std::system((std::string("rm -rf ") + t).c_str());
}

}  // namespace

namespace {

// The simulator's graphics test pattern (its `gfx` command), pixel by pixel.
struct Pattern {
    int width, height, bits;
    unsigned value(int x, int y) const {
        int values = 1 << bits;
        if (y == 1) return static_cast<unsigned>(values - 1);
        int bw = width / (bits == 2 ? 4 : 10), bh = height / 4;
        return static_cast<unsigned>((x / bw + y / bh) % values);
    }
};

// Pixels of the window that differ from the pattern in the given colours.
int wrong_pixels(const xh::Image& img, const Pattern& p, const std::vector<uint32_t>& colours) {
    // A window that has not yet grown to the picture's size gives -1. Callers wait for 0, so they
    // keep trying until the resize is done. A larger window is compared only over the pattern's
    // area.
    if (img.width < p.width || img.height < p.height) return -1;
    int wrong = 0;
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++) wrong += img.at(x, y) != colours[p.value(x, y)];
    return wrong;
}

}  // namespace

TEST(ScreenE2E, GraphicsModesAreDrawnPixelForPixelAtDepths8And24) {
    const uint32_t kLightCyan = 0x55FFFF, kLightMagenta = 0xFF55FF;
    // The colours are indexed by the pattern's pixel value, so the list needs 4 entries for 2 bits
    // and 2 entries for 1 bit.
    struct Case {
        const char* adapter;
        const char* screen;
        std::vector<std::string> setup;
        Pattern pattern;
        std::vector<uint32_t> colours;  // empty: pixel values 0 and 1 of the window's colormap
    } cases[] = {
        {"cga", "1024x768x24", {"set colsel 0x30", "set mode 0x0a", "gfx cga320"}, {320, 200, 2},
         {kBlack, kLightCyan, kLightMagenta, kWhite}},
        {"cga", "1024x768x8", {"set colsel 0x30", "set mode 0x0a", "gfx cga320"}, {320, 200, 2},
         {kBlack, kLightCyan, kLightMagenta, kWhite}},
        {"cga", "1024x768x24", {"set mode 0x1a", "gfx cga640"}, {640, 200, 1}, {kBlack, kWhite}},
        {"cga", "1024x768x8", {"set mode 0x1a", "gfx cga640"}, {640, 200, 1}, {}},
        {"herc", "1024x768x24", {"set mode 0x02", "gfx herc 0"}, {720, 348, 1}, {kBlack, kWhite}},
        {"herc", "1024x768x8", {"set mode 0x82", "gfx herc 1"}, {720, 348, 1}, {kBlack, kWhite}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.adapter) + " " + c.screen + " " + c.setup.back());
        Session s;
        // The depth belongs to the server, so each case needs a new one.
        ASSERT_TRUE(s.start(c.adapter, {}, c.screen));
        for (const std::string& cmd : c.setup) ASSERT_EQ(s.ask(cmd), "ok");
        ASSERT_EQ(s.ask("update wait"), "ok released");
        std::vector<uint32_t> colours = c.colours;
        // Asked for after the update has been released, as the colours come from the colormap the
        // window has at that time.
        if (colours.empty()) colours = {xh::pixel_rgb(s.x.dpy(), s.win, 0), xh::pixel_rgb(s.x.dpy(), s.win, 1)};
        // Uses grab_rgb and not the session's grab, because half of the cases run at depth 8 and
        // the expected colours are RGB.
        EXPECT_TRUE(xh::eventually(5000, [&] { return wrong_pixels(xh::grab_rgb(s.x.dpy(), s.win), c.pattern, colours) == 0; }))
            << wrong_pixels(xh::grab_rgb(s.x.dpy(), s.win), c.pattern, colours) << " pixels wrong";
    }
}

TEST(ScreenE2E, OneChangedGraphicsByteIsOnePutAndExposesRepaintThePicture) {
    Session s;
    ASSERT_TRUE(s.start("cga"));
    const Pattern p = {320, 200, 2};
    const std::vector<uint32_t> colours = {kBlack, 0x00AA00, kRed, kBrown};
    for (const char* cmd : {"set colsel 0", "set mode 0x0a", "gfx cga320"}) ASSERT_EQ(s.ask(cmd), "ok");
    ASSERT_EQ(s.ask("update wait"), "ok released");
    ASSERT_TRUE(xh::eventually(5000, [&] { return wrong_pixels(s.grab(), p, colours) == 0; }));
    int puts = s.count_in_log("Scrn_put:");
    // Scan line 151 (odd bank), pixels 100-103 all in value 3.
    char cmd[64];
    std::snprintf(cmd, sizeof cmd, "poke %x ff", 0x2000 + 75 * 80 + 25);
    ASSERT_EQ(s.ask(cmd), "ok");
    ASSERT_EQ(s.ask("update wait"), "ok released");
    ASSERT_TRUE(xh::eventually(5000, [&] { return s.grab().at(101, 151) == kBrown; }));
    EXPECT_EQ(s.count_in_log("Scrn_put:") - puts, 1);
    EXPECT_EQ(s.count_in_log("Scrn_put:  x=192 y=150 width=32 height=10"), 1);
    xh::Image before = s.grab();

    // A window laid over it and taken away again: the picture comes back.
    Display* dpy = s.x.dpy();
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(dpy, s.win, &a));
    Window root_child;
    int rx, ry;
    XTranslateCoordinates(dpy, s.win, a.root, 0, 0, &rx, &ry, &root_child);
    XSetWindowAttributes sa = {};
    sa.override_redirect = True;
    sa.background_pixel = WhitePixel(dpy, DefaultScreen(dpy));
    // Covers the picture exactly, so taking the cover away exposes all of it, the poked byte
    // included.
    Window cover = XCreateWindow(dpy, a.root, rx, ry, 320, 200, 0, CopyFromParent, InputOutput, CopyFromParent,
                                 CWOverrideRedirect | CWBackPixel, &sa);
    XMapRaised(dpy, cover);
    XSync(dpy, False);
    ASSERT_TRUE(xh::wait_mapped(dpy, cover));
    XDestroyWindow(dpy, cover);
    XSync(dpy, False);
    EXPECT_TRUE(xh::eventually(5000, [&] { return s.grab().pixels == before.pixels; }));
}

namespace {

// A mapped override-redirect window at the top: the posted menu.
Window posted_menu(Display* dpy) {
    // Goes through the children of the root, which X lists from the bottom of the stack to the
    // top. The last match wins, so the topmost such window is returned, or 0 if there is none yet,
    // which lets callers poll.
    Window root = DefaultRootWindow(dpy), parent, *kids = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (XQueryTree(dpy, root, &root, &parent, &kids, &n)) {
        for (unsigned i = 0; i < n; i++) {
            XWindowAttributes a;
            if (XGetWindowAttributes(dpy, kids[i], &a) && a.override_redirect && a.map_state == IsViewable)
                found = kids[i];
        }
        XFree(kids);
    }
    return found;
}

// The menu's entries (label, separator, buttons) from top to bottom.
std::vector<xh::WindowNode> menu_entries(Display* dpy, Window menu) {
    std::vector<xh::WindowNode> out;
    // Takes a single level of the tree, so windows nested deeper are not counted as entries of
    // their own.
    for (const xh::WindowNode& n : xh::descendants(dpy, menu))
        if (n.depth == 2) out.push_back(n);
    return out;
}

}  // namespace

TEST(ScreenE2E, HotKeyPopsTheMenuAtThePointerAndQuitAsksFirst) {
    xh::tolerate_vanished_windows();  // Motif makes and drops windows as we look
    // Each answer gets its own session, since yes ends the program.
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "cancel");
        Session s;
        ASSERT_TRUE(s.start("cga"));
        Display* dpy = s.x.dpy();
        xh::Input in(s.x.display());
        ASSERT_TRUE(in.ok());
        xh::Geometry g = xh::root_geometry(dpy, s.win);
        in.move(g.x + 200, g.y + 150);
        // The pointer has to be in place before the key arrives, because the menu's position is
        // worked out from it.
        in.sync();
        ASSERT_TRUE(in.chord("alt+d"));
        Window menu = 0;
        ASSERT_TRUE(xh::eventually(5000, [&] { return (menu = posted_menu(dpy)) != 0; }));
        xh::Geometry mg = xh::root_geometry(dpy, menu);
        // The menu's corner is 40 pixels left of the pointer, 200 - 40 = 160, and 40 up but then
        // 25 down, 150 - 40 + 25 = 135.
        EXPECT_EQ(mg.x, g.x + 160);
        EXPECT_EQ(mg.y, g.y + 150 - 40 + 25);
        // "Dos Menu", separator, zoom, focus, refresh, DOS colors, quit.
        std::vector<xh::WindowNode> entries;
        // The menu can be viewable before its entries exist, so the list is read again until it
        // has all seven.
        ASSERT_TRUE(xh::eventually(3000, [&] { return (entries = menu_entries(dpy, menu)).size() == 7; }))
            << entries.size();
        // "quit", chosen with the menu button (the release of another
        // button takes the menu down): the confirmation.
        in.click_at(entries.back().id, entries.back().geo.width / 2, entries.back().geo.height / 2, 3);
        in.sync();
        Window confirm = xh::find_window_named(dpy, "dosConfirm_popup", 5000);
        ASSERT_NE(confirm, 0u);
        ASSERT_TRUE(xh::wait_mapped(dpy, confirm));
        if (!yes) {
            // A click in the DOS window cancels it.
            in.click_at(s.win, 300, 150);
            EXPECT_TRUE(xh::eventually(5000, [&] { return s.count_in_log("In confirmEventHandle.") == 1; }));
            EXPECT_TRUE(xh::eventually(5000, [&] { return !xh::root_geometry(dpy, confirm).viewable; }));
            // An answer shows that the session is still running after the cancel.
            EXPECT_EQ(s.ask("text 0 0 07 still here"), "ok");
            continue;
        }
        std::vector<xh::WindowNode> buttons;
        for (const xh::WindowNode& n : xh::descendants(dpy, confirm))
            if (n.depth == 2) buttons.push_back(n);
        ASSERT_GE(buttons.size(), 3u);  // label, " Yes ", " No "
        // Entry 0 is the label, so entry 1 is the yes button.
        in.click_at(buttons[1].id, buttons[1].geo.width / 2, buttons[1].geo.height / 2);
        EXPECT_EQ(s.ask("wait-exit 10").substr(0, 2), "ok");
    }
}
