// Choosing the key table against a real server's keymap (a private Xvfb
// with evdev keycodes).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "keyhandler.h"
#include "valo.h"
#include "xharness.h"
#include "xvfb_suite.h"
#include "xlate.h"

namespace {

// The server is shared by the tests, while the directory, the resources and KEYB are set afresh
// for each, since init_key_xlate chooses its table by them.
class ServerKeymap : public xh::XvfbSuite {
  protected:
    void SetUp() override {
        char t[] = "/tmp/keys-xlate.XXXXXX";
        dir = mkdtemp(t);
        app_res = AppResources{};
        // A KEYB inherited from the shell would otherwise influence the country.
        unsetenv("KEYB");
    }
    void TearDown() override { (void)std::system(("rm -rf " + dir).c_str()); }
    std::string file(const std::string& name, const std::string& text) {
        std::string p = dir + "/" + name;
        std::ofstream(p) << text;
        return p;
    }
    // The shipped table with its first n checked keys given wrong key numbers.
    std::string damaged_table(int n) {
        std::ifstream in(KEYS_XCODE_TABLE);
        std::string out, line;
        const char* wrong[] = {"9. 61.", "22. 61.", "23. 61.", "36. 61.", "37. 61."};
        while (std::getline(in, line)) out += line + "\n";
        // Later lines win over earlier ones for the same keycode, so appending is enough: "9. 61."
        // replaces Escape's 110. There are five wrong lines, so n may be at most 5.
        for (int i = 0; i < n; i++) out += std::string(wrong[i]) + "\n";
        return out;
    }
    // A death test's child runs on a connection of its own.
    static void init_on_own_connection() {
        // A forked child shares the parent's socket, and requests sent on it would upset the
        // parent's connection.
        init_key_xlate(XOpenDisplay(xvfb->display().c_str()));
    }
    std::string dir;
};

TEST_F(ServerKeymap, BuiltInTableWhenNoFileIsInstalled) {
    ASSERT_NE(access(kDefaultXcodeTable, R_OK), 0) << "test expects no installed table";
    init_key_xlate(xvfb->dpy());
    EXPECT_EQ(key_xlate[9], 110);
    EXPECT_EQ(key_xlate[110], 0);  // evdev Home: unknown to the built-in table
}

TEST_F(ServerKeymap, NamedKeycodeFileIsUsed) {
    std::string p = file("xcode.table", damaged_table(0));
    // The resource points into p, so p has to live until the table has been read.
    app_res.xcodetable = const_cast<char*>(p.c_str());
    init_key_xlate(xvfb->dpy());
    EXPECT_EQ(key_xlate[110], 80);
    EXPECT_EQ(key_xlate[127], 126);
    // The shipped table agrees with the server on every checked key, not
    // merely on enough of them to pass, and leaves none of them out.
    unsigned long syms[256];
    server_level0_syms(xvfb->dpy(), syms);
    // The limit of 126 guards the check_xlate index, and a zero there marks a key that is not
    // compared.
    for (int kc = 0; kc < 256; kc++)
        if (key_xlate[kc] <= 126 && check_xlate[key_xlate[kc]]) {
            EXPECT_EQ(syms[kc], check_xlate[key_xlate[kc]]) << "keycode " << kc;
        }
    EXPECT_EQ(missing_checked_keys(key_xlate, syms), 0);
    init_modifiers(xvfb->dpy());
    // Both Alt keys sit on Mod1 and Num Lock on Mod2 in this keymap; Scroll Lock has no modifier,
    // hence the zero mask.
    EXPECT_EQ(lalt_mask, static_cast<unsigned>(Mod1Mask));
    EXPECT_EQ(ralt_mask, static_cast<unsigned>(Mod1Mask));
    EXPECT_EQ(numlock_mask, static_cast<unsigned>(Mod2Mask));
    EXPECT_EQ(scrolllock_mask, 0u);
    EXPECT_EQ(key_scancode(40), 0x20);
}

TEST_F(ServerKeymap, FourWrongKeysPassFiveEndTheProgram) {
    std::string four = file("four", damaged_table(4));
    app_res.xcodetable = const_cast<char*>(four.c_str());
    // Four mismatches are still accepted, so this call returns and the wrong key 61 stays in the
    // table.
    init_key_xlate(xvfb->dpy());
    EXPECT_EQ(key_xlate[9], 61);
    std::string five = file("five", damaged_table(5));
    app_res.xcodetable = const_cast<char*>(five.c_str());
    // Five mismatches end the process, so this runs in a child; the expected exit status is 0 even
    // though the table is refused.
    EXPECT_EXIT(init_on_own_connection(), ::testing::ExitedWithCode(0),
                "Xcode translation file '.*/five' cannot be used");
}

TEST_F(ServerKeymap, MissingNamedFileEndsTheProgram) {
    std::string p = dir + "/none";
    app_res.xcodetable = const_cast<char*>(p.c_str());
    // A file that was asked for by name is not quietly replaced by the built-in table.
    EXPECT_EXIT(init_on_own_connection(), ::testing::ExitedWithCode(0),
                "Can't open file xcode translation file '.*/none'");
}

TEST_F(ServerKeymap, KeysymFileForTheCountry) {
    // Each line pairs a key number with a keysym, and the server's keymap supplies the keycode.
    // Return, 0ff0dh, is on keycode 36, so key_xlate[36] becomes 43.
    file("xsym.gr", "43. 0ff0dh\n110. 0ff1bh\n31. 61h\n89. 0ff53h\n");
    std::string base = dir + "/xsym";
    app_res.xsymtable = const_cast<char*>(base.c_str());
    // Only the part before the comma counts, in lower case, so the file read is xsym.gr.
    setenv("KEYB", "GR,437", 1);
    init_key_xlate(xvfb->dpy());
    EXPECT_STREQ(country, "gr");
    EXPECT_EQ(key_xlate[36], 43);
    EXPECT_EQ(key_xlate[9], 110);
    EXPECT_EQ(key_xlate[38], 31);
    EXPECT_EQ(key_xlate[114], 89);
    // Left Ctrl is not in the file and stays 0, so the built-in table is not mixed in.
    EXPECT_EQ(key_xlate[37], 0);
    // The child inherits this value and looks for xsym.de, which was never written.
    setenv("KEYB", "DE", 1);
    EXPECT_EXIT(init_on_own_connection(), ::testing::ExitedWithCode(0),
                "Can't open file xsym translation file '.*/xsym.de'");
}

}  // namespace
