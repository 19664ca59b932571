// tamble in an 80x24 tmux pane: the screen read back line by line, bells
// counted from its output, and the edited file compared byte for byte.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "termkit.h"
#include "text.h"

namespace {

const std::string kProg = SUITE_BIN_DIR "/tamble";
const std::string kKeys1 =
    " ^F/pgdn=fwd  ^A/f1=ascii/hex ^H=left  ^K=up  ^N/f2=srch ^U/f3=undo ^D/f6=done";
const std::string kKeys2 =
    " ^B/pgup=back ^D/f6=done      ^M=right ^J=dwn ^P/f4=prnt ^G/f5=goto ^L=redraw";
const std::string kDigits =
    "      0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f      0123456789abcdef";

// The screen row of 16 (or fewer) bytes at row offset `off` of the page,
// laid out by column: offset at 0, pairs at 6, characters at 58.
std::string row_text(const std::string& bytes, int off) {
    std::string line(80, ' ');
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02x", off);
    line.replace(0, 2, buf);
    for (size_t i = 0; i < bytes.size(); i++) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        std::snprintf(buf, sizeof buf, "%02x", c);
        line.replace(6 + 3 * i, 2, buf);
        line[58 + i] = c >= 32 && c <= 126 ? static_cast<char>(c) : '.';
    }
    return tk::rstrip(line);
}

std::string counting(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; i++)
        s += static_cast<char>(i);
    return s;
}

// Line 1 with the cursor's offset and a prompt's text at column 22.
std::string prompt_line(const std::string& byte, const std::string& text) {
    return byte + std::string(22 - byte.size(), ' ') + text;
}

struct Tamble : ::testing::Test {
    tk::Scratch dir;
    tk::Tmux t;

    void start(const std::string& file, const std::vector<std::string>& prefix = {}) {
        std::vector<std::string> argv = prefix;
        argv.push_back(kProg);
        argv.push_back(file);
        ASSERT_TRUE(t.start(dir.dir(), argv));
    }
    // Opens `name` holding `bytes` and waits for the first page.
    void open_file(const std::string& name, const std::string& bytes) {
        dir.put(name, bytes);
        start(name);
        ASSERT_TRUE(t.wait_line(23, kKeys2)) << screen();
        ASSERT_TRUE(t.wait_line(1, "Byte: 0x0")) << screen();
    }
    std::string screen() {
        std::string s;
        for (const std::string& l : t.screen())
            s += l + "\n";
        return s;
    }
    // Sends keys and waits for line 1 to show the cursor's offset.
    void keys_then_offset(const std::vector<std::string>& keys, const std::string& byte_line) {
        t.keys(keys);
        EXPECT_TRUE(t.wait_line(1, byte_line)) << screen();
    }
    // Sends keys that must ring exactly one more bell, shown by a key after
    // them that moves the cursor one byte right and back.
    void expect_bell(const std::vector<std::string>& keys, const char* what) {
        int before = t.bells();
        t.keys(keys);
        EXPECT_TRUE(t.wait_bells(before + 1)) << what;
        EXPECT_EQ(t.bells(), before + 1) << what;
    }
    void answer(const std::string& prompt_line, const std::string& text) {
        ASSERT_TRUE(t.wait_text(prompt_line)) << screen();
        if (!text.empty())
            t.type(text);
        t.keys({"Enter"});
    }
    void quit(int status = 0) {
        t.keys({"C-d"});
        EXPECT_EQ(t.wait_exit(), status) << screen();
    }
};

}  // namespace

TEST_F(Tamble, FirstAndLastPageOfA300ByteFile) {
    std::string bytes = counting(256) + std::string(44, 'z');
    bytes[300 - 1] = '\n';
    open_file("t300", bytes);
    std::vector<std::string> s = t.screen();
    ASSERT_EQ(s.size(), 24u);
    EXPECT_EQ(s[0], "File: t300    (0x12c bytes)");
    EXPECT_EQ(s[3], "00    00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f     ................");
    EXPECT_EQ(s[5], "20    20 21 22 23 24 25 26 27 28 29 2a 2b 2c 2d 2e 2f      !\"#$%&'()*+,-./");
    for (int r = 0; r < 16; r++)
        EXPECT_EQ(s[3 + r], row_text(bytes.substr(r * 16, 16), r * 16)) << "row " << r;
    EXPECT_EQ(s[19], "");
    EXPECT_EQ(s[20], kDigits);
    EXPECT_EQ(s[22], kKeys1);
    EXPECT_EQ(s[23], kKeys2);
    EXPECT_EQ(t.cursor(), std::make_pair(6, 3));

    keys_then_offset({"C-f"}, "Byte: 0x100");
    s = t.screen();
    EXPECT_EQ(s[3], row_text(bytes.substr(256, 16), 0));
    EXPECT_EQ(s[5], row_text(bytes.substr(288, 12), 0x20));
    EXPECT_EQ(s[6], "");
    EXPECT_EQ(s[7], kDigits);
    EXPECT_EQ(s[8], "");

    // Two rows down, then to the last byte; no further.
    keys_then_offset({"C-j", "Down"}, "Byte: 0x120");
    expect_bell({"C-j"}, "down past the end");
    for (int i = 0; i < 11; i++)
        t.keys({"C-m"});
    EXPECT_TRUE(t.wait_line(1, "Byte: 0x12b")) << screen();
    EXPECT_EQ(t.cursor(), std::make_pair(6 + 3 * 11, 5));
    expect_bell({"Right"}, "right past the last byte");
    expect_bell({"C-f"}, "next page past the end");
    t.keys({"F1"});
    EXPECT_TRUE(t.wait_cursor(58 + 11, 5));
    quit();
}

TEST_F(Tamble, RefusedMovementsBeep) {
    open_file("f", counting(512));
    expect_bell({"C-h"}, "left at byte 0");
    expect_bell({"Left"}, "Left at byte 0");
    expect_bell({"C-k"}, "up from the first row");
    expect_bell({"C-b"}, "back at the first page");
    keys_then_offset({"PageDown", "Up"}, "Byte: 0x100");  // Up refused on the new page
    EXPECT_EQ(t.bells(), 5);
    keys_then_offset({"End"}, "Byte: 0x100");  // an edit key: hex side refuses it
    EXPECT_TRUE(t.wait_bells(6));
    // Back from page 0x100 keeps the cursor; back at page 0 puts it on byte 0.
    keys_then_offset({"C-j", "C-m", "PageUp"}, "Byte: 0x11");
    keys_then_offset({"C-b"}, "Byte: 0x0");
    EXPECT_TRUE(t.wait_bells(7));
    quit();
}

TEST_F(Tamble, HexAndAsciiEditsAppliedOrDropped) {
    std::string bytes = counting(300);
    open_file("f", bytes);
    // 4 and 1 make 0x41: an A on the character side; 4 then x keeps the low half.
    t.type("41");
    EXPECT_TRUE(t.wait_line(3, row_text("A" + bytes.substr(1, 15), 0))) << screen();
    EXPECT_EQ(t.line(1), "Byte: 0x1");
    t.type("4x");
    EXPECT_TRUE(t.wait_line(1, "Byte: 0x2")) << screen();
    EXPECT_EQ(t.line(3), row_text("AA" + bytes.substr(2, 14), 0));
    expect_bell({"g"}, "a hex-side key that is no digit");
    // The character side takes printable characters only.
    t.keys({"C-a"});
    t.type("Hi");
    EXPECT_TRUE(t.wait_line(1, "Byte: 0x4")) << screen();
    expect_bell({"Escape"}, "a character-side control key");
    t.keys({"C-d"});
    ASSERT_TRUE(t.wait_text("apply changes (y/n): ")) << screen();
    EXPECT_EQ(t.line(1).substr(22), "apply changes (y/n):");
    t.type("y");
    EXPECT_EQ(t.wait_exit(), 0);
    bytes.replace(0, 4, "AAHi");
    EXPECT_EQ(dir.get("f"), bytes);

    tk::Tmux again;
    ASSERT_TRUE(again.start(dir.dir(), {kProg, "f"}));
    ASSERT_TRUE(again.wait_line(23, kKeys2));
    again.type("ff");
    ASSERT_TRUE(again.wait_line(1, "Byte: 0x1"));
    again.keys({"C-f"});  // paging asks first
    ASSERT_TRUE(again.wait_text("apply changes (y/n): "));
    again.type("n");
    ASSERT_TRUE(again.wait_line(1, "Byte: 0x101"));
    again.keys({"C-d"});
    EXPECT_EQ(again.wait_exit(), 0);
    EXPECT_EQ(dir.get("f"), bytes);
}

TEST_F(Tamble, SecondKeyOfAHexEdit) {
    std::string bytes = counting(300);
    open_file("f", bytes);
    // control-H as the second key keeps the cursor on the byte.
    t.keys({"4", "C-h"});
    EXPECT_TRUE(t.wait_line(3, row_text("\x40" + bytes.substr(1, 15), 0))) << screen();
    EXPECT_EQ(t.line(1), "Byte: 0x0");
    // A function key as the second key is carried out after the edit.
    t.keys({"5", "Down"});
    EXPECT_TRUE(t.wait_line(1, "Byte: 0x11")) << screen();
    // control-U as the second key undoes the page's edits, no question asked.
    t.keys({"6", "C-u"});
    EXPECT_TRUE(t.wait_line(3, row_text(bytes.substr(0, 16), 0))) << screen();
    EXPECT_EQ(t.line(4), row_text(bytes.substr(16, 16), 16));
    // F5 after a digit is the jump it always is, asked about the edit first.
    t.keys({"7", "F5"});
    ASSERT_TRUE(t.wait_text("apply changes (y/n): ")) << screen();
    t.type("n");
    answer("jump address = ", "20");
    EXPECT_TRUE(t.wait_text("Byte: 0x20 ")) << screen();
    EXPECT_EQ(t.line(4), row_text(bytes.substr(16, 16), 16));
    quit();
    EXPECT_EQ(dir.get("f"), bytes);
}

TEST_F(Tamble, UndoDropsThePageEdits) {
    std::string bytes = counting(64);
    open_file("f", bytes);
    t.type("ab");
    t.keys({"C-a"});
    t.type("Z");
    EXPECT_TRUE(t.wait_line(1, "Byte: 0x2")) << screen();
    for (const char* undo : {"C-u", "F3"}) {
        t.keys({undo});
        EXPECT_TRUE(t.wait_line(3, row_text(bytes.substr(0, 16), 0))) << undo << screen();
        t.type("Q");
    }
    t.keys({"C-u"});
    EXPECT_TRUE(t.wait_line(3, row_text(bytes.substr(0, 16), 0))) << screen();
    quit();  // nothing changed: no question
    EXPECT_EQ(dir.get("f"), bytes);
}

TEST_F(Tamble, GotoLandsOnTheByteOrTheLastOne) {
    open_file("f", counting(512));
    struct Case {
        const char* answer;
        const char* byte_line;
        int col, row;
    } cases[] = {
        {"1ff", "Byte: 0x1ff", 6 + 45, 18},
        {"10", "Byte: 0x10", 6, 4},
        {"ffff", "Byte: 0x1ff", 6 + 45, 18},  // past the end: the last byte
        {"200", "Byte: 0x1ff", 6 + 45, 18},   // exactly the end
        {"-4", "Byte: 0x0", 6, 3},
        {"zz", "Byte: 0x0", 6, 3},            // no number: byte 0 of the page
    };
    for (const Case& c : cases) {
        t.keys({"C-g"});
        answer("jump address = ", c.answer);
        EXPECT_TRUE(t.wait_line(1, prompt_line(c.byte_line, "jump address = " + std::string(c.answer))))
            << c.answer << "\n" << screen();
        EXPECT_EQ(t.cursor(), std::make_pair(c.col, c.row)) << c.answer;
    }
    t.keys({"C-g"});
    answer("jump address = ", "150");
    t.keys({"F5"});
    answer("jump address = ", "zz");
    EXPECT_TRUE(t.wait_cursor(6, 3)) << screen();
    EXPECT_TRUE(t.line(1).rfind("Byte: 0x100 ", 0) == 0) << screen();
    quit();
}

TEST_F(Tamble, Searches) {
    std::string bytes(3000, 'x');
    // From byte 1 the first window holds bytes 1 to 1000: this CR LF
    // straddles it and the next.
    bytes.replace(1000, 2, "\r\n");
    bytes.replace(2500, 2, "\r\n");
    bytes[2700] = 7;
    bytes.replace(2990, 6, "needle");
    open_file("f", bytes);
    t.keys({"C-n"});
    answer("hex search = ", "0d0a");
    EXPECT_TRUE(t.wait_line(1, prompt_line("Byte: 0x3e8", "hex search = 0d0a"))) << screen();
    EXPECT_EQ(t.line(2), "");
    EXPECT_EQ(t.cursor(), std::make_pair(6 + 3 * 8, 3 + 0xe));
    t.keys({"F2"});
    ASSERT_TRUE(t.wait_line(2, prompt_line("", "( / = use '0d0a')"))) << screen();
    answer("hex search = ", "");  // empty: the previous string again
    EXPECT_TRUE(t.wait_text("Byte: 0x9c4")) << screen();
    t.keys({"C-n"});
    answer("hex search = ", "7");
    EXPECT_TRUE(t.wait_text("Byte: 0xa8c")) << screen();
    t.keys({"C-n"});
    answer("hex search = ", "");
    EXPECT_TRUE(t.wait_text("Byte: 0xa8c ")) << screen();  // no further 07: nothing moves
    int bells = t.bells();
    t.keys({"C-n"});
    answer("hex search = ", "zz");
    EXPECT_TRUE(t.wait_bells(bells + 1));
    EXPECT_TRUE(t.wait_text("Byte: 0xa8c ")) << screen();
    // The character side keeps its own previous string.
    t.keys({"C-a", "C-n"});
    ASSERT_TRUE(t.wait_text("ascii search = ")) << screen();
    EXPECT_EQ(t.line(2), "");
    t.type("needle");
    t.keys({"Enter"});
    EXPECT_TRUE(t.wait_text("Byte: 0xbae")) << screen();
    EXPECT_EQ(t.cursor(), std::make_pair(58 + 0xe, 3 + 0xa));
    t.keys({"C-n"});
    answer("ascii search = ", "nothing");
    EXPECT_TRUE(t.wait_text("Byte: 0xbae ")) << screen();
    quit();
}

TEST_F(Tamble, PrintAppendsPageDumps) {
    std::string bytes = counting(300);
    open_file("f", bytes);
    t.keys({"C-p"});
    answer("print file = ", "out.txt");
    answer("print comment = ", "first page");
    EXPECT_TRUE(t.wait_text("printed")) << screen();
    EXPECT_EQ(t.line(1).substr(22), "printed");
    t.keys({"C-f", "C-m", "F4"});  // the second time asks only for the comment
    answer("print comment = ", "");
    EXPECT_TRUE(t.wait_line(1, prompt_line("Byte: 0x101", "printed"))) << screen();
    quit();
    auto page = [&](uint64_t off, int len, uint64_t cursor, const char* comment) {
        tamble::PrintPage p;
        p.name = "f";
        p.size = 300;
        p.cursor_offset = cursor;
        p.comment = comment;
        p.bytes = reinterpret_cast<const uint8_t*>(bytes.data() + off);
        p.len = len;
        return tamble::format_print(p);
    };
    EXPECT_EQ(dir.get("out.txt"), page(0, 256, 0, "first page") + page(256, 44, 0x101, ""));
    std::string last = dir.get("out.txt").substr(page(0, 256, 0, "first page").size());
    EXPECT_NE(last.find("\n20    20 21 22 23 24 25 26 27 28 29 2a 2b" + std::string(16, ' ') +
                        " !\"#$%&'()*+\n"),
              std::string::npos)
        << last;

    tk::Tmux bad;
    ASSERT_TRUE(bad.start(dir.dir(), {kProg, "f"}));
    ASSERT_TRUE(bad.wait_line(23, kKeys2));
    bad.keys({"C-p"});
    ASSERT_TRUE(bad.wait_text("print file = "));
    bad.type("no/such/dir");
    bad.keys({"Enter"});
    EXPECT_TRUE(bad.wait_text("fopen() error, errno = 2"));
    bad.keys({"C-d"});
    EXPECT_EQ(bad.wait_exit(), 0);
}

TEST_F(Tamble, LongNamesAndAnswersAreCut) {
    std::string name(220, 'n');
    open_file(name, counting(20));
    EXPECT_EQ(t.line(0), ("File: " + name).substr(0, 80));
    t.keys({"C-g"});
    answer("jump address = ", std::string(98, '0') + "13");  // cut after the "1"
    EXPECT_TRUE(t.wait_text("Byte: 0x1 ")) << screen();
    EXPECT_EQ(t.line(2), "") << "the answer stays on its line";
    t.keys({"C-p"});
    answer("print file = ", "p.txt");
    answer("print comment = ", std::string(150, 'c'));
    EXPECT_TRUE(t.wait_text("printed")) << screen();
    quit();
    std::string head = "File: " + name.substr(0, 199) + "    (14 bytes) \nByte: 1      " +
                       std::string(99, 'c') + "\n00    ";
    EXPECT_EQ(dir.get("p.txt").substr(0, head.size()), head);
}

TEST_F(Tamble, ReadOnlyFileIgnoresEdits) {
    std::string bytes = counting(40);
    dir.put("ro", bytes);
    chmod(dir.path("ro").c_str(), 0444);
    std::vector<std::string> prefix;
    if (geteuid() == 0) {  // root opens any file for writing: run as nobody
        chmod(dir.dir().c_str(), 0755);
        prefix = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    start("ro", prefix);
    ASSERT_TRUE(t.wait_line(0, "File: ro    (0x28 bytes) (read only)")) << screen();
    t.type("41");
    t.keys({"C-a"});
    t.type("zz");
    keys_then_offset({"C-m"}, "Byte: 0x1");
    EXPECT_EQ(t.bells(), 0);
    EXPECT_EQ(t.line(3), row_text(bytes.substr(0, 16), 0));
    quit();  // no question in a read-only file
    EXPECT_EQ(dir.get("ro"), bytes);
}

TEST_F(Tamble, DevicePagesOnToItsLargestOffset) {
    start("/dev/zero");
    ASSERT_TRUE(t.wait_line(0, "File: /dev/zero    (0x7fffffff bytes)")) << screen();
    keys_then_offset({"C-f"}, "Byte: 0x100");
    EXPECT_EQ(t.line(3), row_text(std::string(16, '\0'), 0));
    t.keys({"C-g"});
    answer("jump address = ", "7fffffff");
    EXPECT_TRUE(t.wait_text("Byte: 0x7ffffffe")) << screen();  // the last byte
    EXPECT_EQ(t.line(18), row_text(std::string(16, '\0'), 0xf0));
    expect_bell({"C-f"}, "past the device's largest offset");
    quit();
}

TEST_F(Tamble, UsageAndStartFailures) {
    tk::Result r = tk::run_in(dir.dir(), {kProg});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "tamble 2.0 (binary file editor), patch level 2\nUsage: " + kProg +
                         " filename\n");
    struct Case {
        const char* file;
        const char* message;
    } cases[] = {
        {"empty", "file empty is zero-length!"},
        {"missing", "stat() failure: No such file or directory"},
    };
    dir.put("empty", "");
    for (const Case& c : cases) {
        tk::Tmux p;
        ASSERT_TRUE(p.start(dir.dir(), {kProg, c.file}));
        EXPECT_EQ(p.wait_exit(), 1) << c.file;
        EXPECT_TRUE(p.wait_text(c.message)) << c.file;
    }
}

TEST_F(Tamble, TermWhileAwaitingAKeyRestoresAndExitsOne) {
    open_file("f", counting(100));
    t.type("4");  // in the middle of a hex edit, waiting for the second digit
    std::string row = row_text(counting(16), 0);
    row[6] = '4';  // shown, the low digit still to come
    ASSERT_TRUE(t.wait_line(3, row)) << screen();
    ASSERT_EQ(kill(t.program_pid(), SIGTERM), 0);
    EXPECT_EQ(t.wait_exit(), 1);
    EXPECT_EQ(dir.get("f"), counting(100));
    // The terminal left curses: echo and line mode are back for the shell.
    for (const std::string& l : t.screen())
        EXPECT_EQ(l.find("^F/pgdn"), std::string::npos) << screen();
}
