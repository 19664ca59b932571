// Board access against the simulated board: detection, the FPGA image each
// board gets, memory sizing, data width, configuration bits, microcode
// paths and the driver request wrappers.
#include "board.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "board.h"
#include "simboard.h"
#include "vyrboard.h"

namespace {

class Board : public ::testing::Test {
  protected:
    void TearDown() override {
        vyr_iopl_drop();
        vyr_drv_close();
        unsetenv("VYR_DEVDIR");
    }
    // Starts a board and takes I/O privilege on it.
    void board(const std::string& desc) {
        ASSERT_TRUE(sim.start(desc));
        setenv("VYR_DEVDIR", sim.devdir().c_str(), 1);
        ASSERT_EQ(vyr_iopl(3), 0);
    }
    // The transcript's board section.
    std::string board_log() {
        std::string t = sim.stop();
        size_t at = t.find("board:\n");
        return at == std::string::npos ? t : t.substr(at + 7);
    }
    SimBoard sim;
};

TEST_F(Board, Detection) {
    struct {
        const char* desc;
        int found;
    } cases[] = {
        {"type 0x20", 1},          {"type 0x60", 1},    {"type 0x40", 0},
        {"probe no", 0},           {"reversal no", 0},  {"type 0x20\nbus 8", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.desc);
        SimBoard s;
        ASSERT_TRUE(s.start(c.desc));
        setenv("VYR_DEVDIR", s.devdir().c_str(), 1);
        ASSERT_EQ(vyr_iopl(3), 0);
        vyr_write_word(kVyrProbeAddr, 0x5A5A);
        EXPECT_EQ(vyr_detect(), c.found);
        if (c.found) {
            // Detection puts back what it found.
            EXPECT_EQ(vyr_read_word(kVyrProbeAddr), 0x5A5A);
            EXPECT_EQ(vyr_in8(VYR_STATUS) & 0x10, 0);
        }
        vyr_iopl_drop();
    }
}

struct ImageCase {
    const char* desc;
    const char* images;  // what the board's log must hold, in order
};

class ImageChoice : public Board, public ::testing::WithParamInterface<ImageCase> {};

TEST_P(ImageChoice, EachBoardGetsItsImage) {
    board(GetParam().desc);
    vyr_configure(16, 0xFF);
    EXPECT_EQ(vyr_detect(), 1);
    std::string log = board_log();
    std::string events;
    for (size_t at = 0; at < log.size();) {
        size_t nl = log.find('\n', at);
        std::string line = log.substr(at, nl - at);
        if (line.rfind("port ", 0) != 0) events += line + "\n";
        at = nl + 1;
    }
    EXPECT_EQ(events, GetParam().images);
}

#define IMAGE(x) "fpga image " x ": 3737 bytes, 29896 bits\nboard started\n"
INSTANTIATE_TEST_SUITE_P(
    Boards, ImageChoice,
    ::testing::Values(ImageCase{"mem-high 1\nmem-low 4", "iopl 3 granted\n" IMAGE("A")},
                      ImageCase{"mem-high 0\nmem-low 4", "iopl 3 granted\n" IMAGE("A") IMAGE("B")},
                      ImageCase{"mem-high 0\nmem-low 2", "iopl 3 granted\n" IMAGE("A") IMAGE("C")},
                      ImageCase{"mem-high 0\nmem-low 8", "iopl 3 granted\n" IMAGE("A") IMAGE("C")},
                      ImageCase{"type 0x60\nmem-high 2",
                                "iopl 3 granted\n" IMAGE("A") "control word 4 at 0xc00000b0\n"}));

TEST_F(Board, SizingCountsMegabytesAndKeepsTheContents) {
    struct {
        const char* desc;
        int high, low;
    } cases[] = {
        {"mem-high 0\nmem-low 0", 0, 0},     {"mem-high 1\nmem-low 4", 128, 512},
        {"mem-high 8\nmem-low 64", 1024, 8192}, {"mem-high 3\nmem-low 1", 384, 128},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.desc);
        SimBoard s;
        ASSERT_TRUE(s.start(c.desc));
        setenv("VYR_DEVDIR", s.devdir().c_str(), 1);
        ASSERT_EQ(vyr_iopl(3), 0);
        vyr_write_word(0xF0000000, 0x1234);
        vyr_out16(VYR_CONTROL, 0x0042);
        EXPECT_EQ(vyr_mem_high(), c.high);
        EXPECT_EQ(vyr_mem_low(), c.low);
        EXPECT_EQ(vyr_in16(VYR_CONTROL), 0x0042);
        if (c.low) {
            EXPECT_EQ(vyr_read_word(0xF0000000), 0x1234);
        }
        vyr_iopl_drop();
    }
}

TEST_F(Board, DataWidthConfigurationBitsAndIoTest) {
    struct {
        const char* desc;
        int width, bits;
        unsigned status_bit2, config;
    } cases[] = {
        {"bus 16", 16, 0xFF, 0x04, 0xBF},
        {"bus 8", 16, 0xFF, 0x00, 0xBF},  // an 8-bit bus keeps 8 bits
        {"bus 16", 8, 0x00, 0x00, 0x88},
        {"bus 16\ndaughterboard no", 16, 0x05, 0x04, 0xCD},
        {"bus 16\nio16 no", 16, 0xFF, 0x04, 0xB7},  // the 16-bit I/O test clears bit 3
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.desc) + " width " + std::to_string(c.width));
        SimBoard s;
        ASSERT_TRUE(s.start(c.desc));
        setenv("VYR_DEVDIR", s.devdir().c_str(), 1);
        ASSERT_EQ(vyr_iopl(3), 0);
        vyr_configure(c.width, c.bits);
        EXPECT_EQ(vyr_in8(VYR_STATUS) & 0x04u, c.status_bit2);
        EXPECT_EQ(vyr_in8(VYR_CONFIG), c.config);
        EXPECT_EQ(vyr_bus_width(), std::string(c.desc).find("bus 8") == 0 ? 8 : 16);
        vyr_iopl_drop();
    }
}

TEST_F(Board, BlockTransfers) {
    board("mem-low 1");
    const uint16_t out[4] = {1, 0x8000, 0xFFFF, 0x1234};
    uint16_t in[4] = {};
    vyr_block_write(0xF0000010, out, 4);
    EXPECT_EQ(vyr_in8(VYR_TRANSFER) & 0x08, 0x08);
    vyr_block_read(0xF0000010, in, 4);
    EXPECT_EQ(vyr_in8(VYR_TRANSFER) & 0x10, 0x10);
    EXPECT_EQ(std::vector<uint16_t>(in, in + 4), std::vector<uint16_t>(out, out + 4));
}

TEST_F(Board, PrivilegeRefused) {
    ASSERT_TRUE(sim.start("iopl refuse"));
    setenv("VYR_DEVDIR", sim.devdir().c_str(), 1);
    errno = 0;
    EXPECT_EQ(vyr_iopl(3), -1);
    EXPECT_EQ(errno, EPERM);
}

TEST(BoardDeath, PortAccessWithoutPrivilegeStops) {
    EXPECT_DEATH(vyr_in8(VYR_STATUS), "without I/O privilege");
}

TEST(UcodePath, GaiAndNames) {
    struct {
        const char* gai;  // nullptr: unset
        const char* name;
        const char* path;
    } cases[] = {
        {nullptr, "gai", "/usr/X5/lib/vyr/ucode/gai.out"},
        {"", "gai", "/usr/X5/lib/vyr/ucode/gai.out"},
        {"/opt/vyr", "gai", "/opt/vyr/ucode/gai.out"},
        {"/opt/vyr/", "gai", "/opt/vyr/ucode/gai.out"},
        {"/opt", "ninechars", "/opt/ucode/ninechar.out"},
        {"/opt", "two words", "/opt/ucode/two.out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.gai ? c.gai : "(unset)") + " " + c.name);
        if (c.gai) setenv("GAI", c.gai, 1);
        else unsetenv("GAI");
        char buf[256];
        vyr_ucode_path(buf, sizeof buf, c.name);
        EXPECT_STREQ(buf, c.path);
    }
    unsetenv("GAI");
}

TEST_F(Board, DriverRequestWrappers) {
    ASSERT_TRUE(sim.start("ucode-name vyrcode"));
    setenv("VYR_DEVDIR", sim.devdir().c_str(), 1);
    setenv("GAI", "/g", 1);
    int32_t rec[6] = {1, 2, 3, 4, 5, 6};
    int x = 0;
    char path[128] = {};
    EXPECT_EQ(vyr_drv_4700(7, -1), 0);
    EXPECT_EQ(vyr_drv_4701(&x), 0);
    EXPECT_EQ(vyr_drv_4702(0x11, "longername"), 0);
    EXPECT_EQ(vyr_drv_4703(&x), 0);
    EXPECT_EQ(vyr_drv_4704(&x), 0);
    EXPECT_EQ(vyr_drv_4705(), 0);
    EXPECT_EQ(vyr_drv_4706(&x), 0);
    EXPECT_EQ(vyr_drv_4707(&x), 0);
    EXPECT_EQ(vyr_drv_4708(path, sizeof path), 0);
    EXPECT_STREQ(path, "/g/ucode/vyrcode.out");
    EXPECT_EQ(vyr_drv_4709(&x), 0);
    EXPECT_EQ(vyr_drv_6700(&x), 0);
    EXPECT_EQ(vyr_drv_6701(rec), 0);
    EXPECT_EQ(rec[0], 16);  // the driver hands back the bus width
    EXPECT_EQ(vyr_drv_6702(&x), 0);
    vyr_drv_close();
    unsetenv("GAI");
    std::string t = sim.stop();
    EXPECT_EQ(t,
              "driver:\n"
              "open /dev/vyr read-write\n"
              "request 0x4700 {7 ffffffff} -> 0\n"
              "request 0x4701 pointer -> 0\n"
              "request 0x4702 {11 676e6f6c 616e7265} -> 0\n"
              "request 0x4703 pointer -> 0\n"
              "request 0x4704 pointer -> 0\n"
              "request 0x4705 -> 0\n"
              "request 0x4706 pointer -> 0\n"
              "request 0x4707 pointer -> 0\n"
              "request 0x4708 -> 0 \"vyrcode\"\n"
              "request 0x4709 pointer -> 0\n"
              "request 0x6700 pointer -> 0\n"
              "request VYMO_SET_INSTALLCONFIG (0x6701) {1 2 3 4 5 6} -> 0 {10 2 3 4 5 6}\n"
              "request 0x6702 pointer -> 0\n"
              "close /dev/vyr\n"
              "board:\n");
}

TEST_F(Board, SecondOpenIsBusyAndOpenFailuresCarryTheirError) {
    ASSERT_TRUE(sim.start(""));
    setenv("VYR_DEVDIR", sim.devdir().c_str(), 1);
    int a = vyr_open("/dev/vyr", O_RDONLY);
    ASSERT_GE(a, 0);
    errno = 0;
    EXPECT_EQ(vyr_open("/dev/vyr", O_RDONLY), -1);
    EXPECT_EQ(errno, EBUSY);
    errno = 0;
    EXPECT_EQ(vyr_open("/dev/other", O_RDONLY), -1);
    EXPECT_EQ(errno, ENOENT);
    vyr_close(a);
    int b = -1;
    EXPECT_TRUE(xh::eventually(5000, [&] { return (b = vyr_open("/dev/vyr", O_RDONLY)) >= 0; }));
    vyr_close(b);
    int32_t rec[6] = {};
    EXPECT_EQ(vyr_ioctl(0, VYMO_SET_INSTALLCONFIG, rec), -1);  // not a device
}

}  // namespace
