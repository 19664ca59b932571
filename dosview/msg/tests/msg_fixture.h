// Each message test starts from a fresh process state inside the test
// namespace: no settings, no catalog, no copy file, no environment.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "msg.h"
#include "trace.h"

// The functions are static where they need no test state. SetUp and TearDown both clean, so
// neither leftovers from before nor files of this test reach another one.
class MsgTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::getenv("MSG_TEST_INSIDE")) << "not in the test namespace";
        msg_reset();
        // Tests set these and do not take them back, so they are cleared here before each test.
        for (const char* v : {"CODEPAGE", "ZEBPATH", "LANG", "NLSPATH"}) unsetenv(v);
        clean();
    }
    void TearDown() override {
        msg_reset();
        clean();
    }
    static void clean() {
        std::error_code ec;
        std::filesystem::remove_all(kCopyFile, ec);
        std::filesystem::remove("/etc/default/lang", ec);
        // Only the contents go; the directories must stay, since the install functions copy into
        // them.
        for (const char* d : {"/usr/lib/rondel/rondelmsg", "/usr/lib/rondel/zeb"})
            for (const auto& e : std::filesystem::directory_iterator(d, ec))
                std::filesystem::remove_all(e.path(), ec);
    }
    // The generated data files at their fixed places.
    static void install_catalog() {
        std::filesystem::copy_file(VALO_CATALOG_DIR "/En.8859", "/usr/lib/rondel/rondelmsg/En.8859",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // A test can name fewer tables to make a certain load fail.
    static void install_tables(std::initializer_list<const char*> names = {"8859", "pc850", "pc437"}) {
        for (const char* n : names)
            std::filesystem::copy_file(std::string(VALO_ZEB_DIR "/") + n + ".zeb",
                                       std::string("/usr/lib/rondel/zeb/") + n + ".zeb",
                                       std::filesystem::copy_options::overwrite_existing);
    }
    static std::string slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void write_file(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
};

// A stream whose text the test reads back.
struct Captured {
    char* buf = nullptr;
    size_t len = 0;
    // Declared last: open_memstream stores through the two addresses, and initializers running
    // after it would wipe out what it stored.
    FILE* fp = open_memstream(&buf, &len);
    std::string text() {
        // buf and len are only brought up to date by a flush or close, and the buffer may move, so
        // text flushes and reads them anew.
        std::fflush(fp);
        return std::string(buf, len);
    }
    ~Captured() {
        // The close comes first because it may still write to the buffer, which is the caller's to
        // free.
        std::fclose(fp);
        std::free(buf);
    }
};
