// Symbol offsets in an ELF object, checked against the bytes at them.
#include "driverobj.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace {

uint32_t word_at(int fd, long off) {
    uint32_t v = 0;
    EXPECT_EQ(pread(fd, &v, 4, off), 4);
    return v;
}

TEST(DriverObject, SymbolValuePlusSectionOffset) {
    int fd = open(DRIVER_OBJECT, O_RDONLY);
    ASSERT_GE(fd, 0) << DRIVER_OBJECT;
    long table = drv_symbol_offset(fd, "vyr_test_table");
    ASSERT_GT(table, 0);
    EXPECT_EQ(word_at(fd, table), 0x11111111u);
    EXPECT_EQ(word_at(fd, table + 12), 0x12345678u);
    long flag = drv_symbol_offset(fd, "vyr_test_flag");
    ASSERT_GT(flag, 0);
    EXPECT_EQ(word_at(fd, flag), 0x0BADCAFEu);
    EXPECT_EQ(drv_symbol_offset(fd, "no_such_symbol"), -1);
    close(fd);
    // Not an ELF object at all.
    int self = open(SUITE_SOURCE_DIR "/terminal/vyrconfig/tests/driver_symbol.c", O_RDONLY);
    EXPECT_EQ(drv_symbol_offset(self, "vyr_test_flag"), -1);
    close(self);
}

}  // namespace
