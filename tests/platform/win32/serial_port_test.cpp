#include "platform/win32/serial_port.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace vx20 {
namespace {

TEST(Win32SerialLink, NamesThatReachNoPortCannotBeOpened) {
    const struct {
        const char* name;
        const char* reasonHolds;  // a piece of lastErrorText()
    } cases[] = {
        {"LPT1", "not a known port"},
        {"/dev/ttyS0", "not a known port"},
        {"COM0", "not a known port"},
        {R"(\\.\vx20-no-such-device)", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Win32SerialLink link;
        EXPECT_EQ(link.open(c.name, 115200), OpenStatus::CannotOpen);
        EXPECT_FALSE(link.isOpen());
        EXPECT_FALSE(link.lastErrorText().empty());
        EXPECT_NE(link.lastErrorText().find(c.reasonHolds), std::string::npos)
            << link.lastErrorText();
    }
}

// An ordinary file opens but has no line settings: that is no serial port.
TEST(Win32SerialLink, AFileIsNoSerialPort) {
    char directory[MAX_PATH] = {};
    char file[MAX_PATH] = {};
    ASSERT_NE(GetTempPathA(MAX_PATH, directory), 0u);
    ASSERT_NE(GetTempFileNameA(directory, "vx2", 0, file), 0u);
    Win32SerialLink link;
    EXPECT_EQ(link.open(std::string(R"(\\.\)") + file, 115200), OpenStatus::CannotGetState);
    EXPECT_FALSE(link.isOpen());
    EXPECT_FALSE(link.lastErrorText().empty());
    DeleteFileA(file);
}

TEST(Win32SerialLink, UseWithoutAnOpenPortFails) {
    Win32SerialLink link;
    link.setTimeouts(1000, 1000);
    std::uint8_t byte = 0;
    const ReadResult read = link.readByte(byte);
    EXPECT_TRUE(read.failed);
    EXPECT_EQ(read.count, 0u);
    EXPECT_EQ(link.writeByte(0x06), 0u);
    link.close();  // harmless
    EXPECT_FALSE(link.lastErrorText().empty());
}

TEST(Win32SerialLink, SystemErrorTextsAreTheSystemsWords) {
    const std::string text = systemErrorText(ERROR_ACCESS_DENIED);
    EXPECT_FALSE(text.empty());
    EXPECT_NE(text.back(), '\n');
    EXPECT_NE(text.back(), '.');
}

}  // namespace
}  // namespace vx20
