// Catalog files for the reader's tests, written into a private directory.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "le_bytes.h"
#include "qov.h"
#include "qov_writer.h"

// Gives each test an empty temporary directory and helpers that compile catalog source, write it
// there and open it through the library. The library's state is process-wide, so TearDown resets
// it as well as removing the files; otherwise catalogs and domains of one test would show up in
// the next.
class CatalogDir : public ::testing::Test {
protected:
    std::string dir;

    void SetUp() override {
        char tmpl[] = "/tmp/qovtest.XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        dir = tmpl;
    }
    void TearDown() override {
        qov_reset();
        std::filesystem::remove_all(dir);
    }

    static std::vector<uint8_t> build(const std::string& source) {
        QovNode top;
        std::vector<uint8_t> bytes;
        std::string err;
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
        EXPECT_TRUE(qov_parse_source(source, &top, &err)) << err;
        EXPECT_TRUE(qov_write_catalog(top, &bytes, &err)) << err;
        return bytes;
    }
    // Takes raw bytes so that damaged files can be written; the overload below compiles source
    // first.
    void put(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::filesystem::create_directories(std::filesystem::path(dir + "/" + name).parent_path());
        std::ofstream(dir + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    void put(const std::string& name, const std::string& source) { put(name, build(source)); }
    // For "En" the search list is msgs/En.8859, then msgs/En.qov, both under dir.
    int open_cat(const char* lang = "En") {
        std::string tmpl = dir + "/%N/%L.%C";
        std::filesystem::create_directories(dir + "/msgs");
        return qov_open("msgs", lang, tmpl.c_str());
    }
};

// A catalog like valo's: the top domain holds a sub-domain with messages.
inline const char* kValoLike =
    "top DRAVIK.TOVRISK.UNIX\n"
    "TOPMSG \"at the top\"\n"
    "domain PELLAR\n"
    "CODESET_NS \"%1: no table %2\\n\"\n"
    "EMPTY \"\"\n"
    "domain PELLAR.DEEP\n"
    "LEAF \"deep leaf\"\n";

