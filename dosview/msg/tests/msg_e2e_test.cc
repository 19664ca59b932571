// valo started by the simulated emulator inside the test namespace, with
// the data files at their fixed paths as a user's machine has them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "xharness.h"

namespace {

namespace fs = std::filesystem;

const std::string kBin = SUITE_BIN_DIR;
const char* const kCopyFile = "/tmp/save_msg.valo";
const char* const kCatalog = "/usr/lib/rondel/rondelmsg/En.8859";
const char* const kCatalogAnySet = "/usr/lib/rondel/rondelmsg/En.qov";
const char* const kTables = "/usr/lib/rondel/zeb";

std::string slurp(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Runs valo under the simulated emulator on a virtual X server. The server is shared by the suite,
// while each test gets its own emulator and its own directory for the log and stderr. The order is
// to install files, call start, and then talk to the emulator through ask.
class Startup : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        xvfb = new xh::Xvfb;
        ASSERT_TRUE(xvfb->start({"-fp", std::string(VALO_FONT_DIR) + ",/usr/share/fonts/X11/misc,built-ins"}));
    }
    static void TearDownTestSuite() {
        delete xvfb;
        xvfb = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(std::getenv("MSG_TEST_INSIDE")) << "not in the test namespace";
        // This has to be a writable array, since mkdtemp puts the chosen name in place of the X's.
        char t[] = "/tmp/valo_msg_e2e.XXXXXX";
        ASSERT_TRUE(mkdtemp(t));
        dir = t;
        // With an error code, a path that does not exist is passed over instead of throwing.
        std::error_code ec;
        fs::remove_all(kCopyFile, ec);
        for (const char* d : {"/usr/lib/rondel/rondelmsg", kTables})
            for (const auto& e : fs::directory_iterator(d, ec)) fs::remove_all(e.path(), ec);
    }
    void TearDown() override {
        // TearDown also runs after a failed SetUp or a test that never started the emulator, so
        // there may be no process to stop. The directory goes last, once its writer has been asked
        // to quit.
        if (sim.pid() > 0) {
            ask("quit");
            sim.wait(5000);
        }
        fs::remove_all(dir);
    }
    // As installed: En.qov serves a language with any other code set.
    static void install_catalog(const std::string& from = VALO_CATALOG_DIR "/En.8859") {
        // Without an overwrite option copy_file throws on an existing target, so this works once a
        // test, on the directories that SetUp emptied.
        fs::copy_file(from, kCatalog);
        fs::copy_file(from, kCatalogAnySet);
    }
    static void install_tables() {
        for (const char* n : {"8859", "pc850", "pc437"})
            fs::copy_file(std::string(VALO_ZEB_DIR "/") + n + ".zeb",
                          std::string(kTables) + "/" + n + ".zeb");
    }
    void start(const std::vector<std::string>& opts, const std::vector<std::string>& env) {
        std::string ad = VALO_APPDEFAULTS;
        std::vector<std::string> argv = {kBin + "/rondel-sim"};
        argv.insert(argv.end(), opts.begin(), opts.end());
        // The shared entries come first and the test's own after them. The resource path is the
        // directory of VALO_APPDEFAULTS with %N, for which the X toolkit puts the class name.
        std::vector<std::string> all = {"DISPLAY=" + xvfb->display(),
                                        "VALO_LOG=" + dir + "/valo.log:1fff",
                                        "XFILESEARCHPATH=" + ad.substr(0, ad.rfind('/')) + "/%N",
                                        "-XENVIRONMENT", "-XAPPLRESDIR", "-CODEPAGE", "-ZEBPATH",
                                        "-LANG"};
        all.insert(all.end(), env.begin(), env.end());
        ASSERT_TRUE(sim.spawn(argv, all, true, dir + "/stderr"));
    }
    // Sends one command and returns the one-line reply. A failed write or a timeout gives "(no
    // answer)", which then fails the caller's comparison with a readable text.
    std::string ask(const std::string& cmd, int timeout_ms = 15000) {
        std::string line;
        if (!sim.write_line(cmd) || !sim.read_line(&line, timeout_ms)) return "(no answer)";
        return line;
    }
    std::string errors() { return slurp(dir + "/stderr"); }
    std::string trace() { return slurp(dir + "/valo.log"); }

    static xh::Xvfb* xvfb;
    xh::Child sim;
    std::string dir;
};
xh::Xvfb* Startup::xvfb = nullptr;

TEST_F(Startup, NoTablesOnTheTablePathEndsWithStatus10BeforeAnyWindow) {
    install_catalog();
    fs::create_directory(dir + "/empty");
    start({}, {"ZEBPATH=" + dir + "/empty"});
    std::string exit = ask("wait-exit 10");
    // Only the start of the reply is fixed, and rfind at position 0 tests for a prefix.
    EXPECT_EQ(exit.rfind("ok status=10 sigterm=no ", 0), 0u) << exit;
    const std::string msg = "valo: cannot load the character-set table '8859' for your language from '" +
                            dir + "/empty' (looked for 8859.zeb, error -1).\n";
    // The same single message must be all of stderr and all of the copy file, so nothing else was
    // reported on the way out.
    EXPECT_EQ(errors(), msg);
    EXPECT_EQ(slurp(kCopyFile), msg);
    EXPECT_EQ(xh::find_window(xvfb->dpy(), "DOS", 1000), 0u);
}

TEST_F(Startup, CodePageFromTheEnvironmentChoosesItsFont) {
    install_catalog();
    install_tables();
    start({"--codepage", "437"}, {"CODEPAGE=pc437"});
    ASSERT_EQ(ask("wait-ready 20", 25000), "ok ready") << errors();
    ASSERT_NE(xh::find_window(xvfb->dpy(), "DOS"), 0u);
    std::string log = trace();
    // The log shows both steps: the number taken from the name pc437, and the font chosen for it.
    EXPECT_NE(log.find("Initial code page = '437'\n"), std::string::npos) << log;
    EXPECT_NE(log.find("change_font(1) to '437' 6x13pc437\n"), std::string::npos) << log;
    EXPECT_EQ(errors().find("font"), std::string::npos) << errors();
    EXPECT_FALSE(fs::exists(kCopyFile));  // nothing to say, so no copy
}

TEST_F(Startup, MessageMissingFromTheCatalogShowsItsKeyAndArguments) {
    // The English catalog without CODESET_USE.
    std::string src = slurp(VALO_MSG_SOURCE);
    // The newline in front ties the key to the start of a line. With it at offset 10 and the next
    // one at 50, the erase takes 40 characters, 11 to 50, so the line goes with its own end and
    // its neighbours stay whole.
    size_t at = src.find("\nCODESET_USE ");
    ASSERT_NE(at, std::string::npos);
    src.erase(at + 1, src.find('\n', at + 1) - at);
    // The temporary stream closes at the end of this statement, so the source is complete on disk
    // before the catalog is made from it.
    std::ofstream(dir + "/short.txt") << src;
    int status = -1;
    xh::run({QOVMAKE, dir + "/short.txt", dir + "/short.cat"}, &status);
    ASSERT_EQ(status, 0);
    install_catalog(dir + "/short.cat");
    install_tables();
    start({}, {"LANG=En.koi8"});
    ASSERT_EQ(ask("wait-ready 20", 25000), "ok ready") << errors();
    const std::string expect =
        "valo: cannot load the character-set table 'koi8' for your language from "
        "'/usr/lib/rondel/zeb' (looked for koi8.zeb, error -1).\n"
        "valo: ERROR CODESET_USE: 8859\n";
    // valo goes on running here, so stderr is compared only as far as the expected text, while the
    // copy file must match in full.
    EXPECT_EQ(errors().substr(0, expect.size()), expect);
    EXPECT_EQ(slurp(kCopyFile), expect);
    EXPECT_NE(trace().find("Cannot find message 'CODESET_USE'\n"), std::string::npos);
    struct stat st;
    ASSERT_EQ(stat(kCopyFile, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
