#include "platform/win32/serial_port.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "platform/win32/wide_text.h"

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
    wchar_t directory[MAX_PATH] = {};
    wchar_t file[MAX_PATH] = {};
    ASSERT_NE(GetTempPathW(MAX_PATH, directory), 0u);
    ASSERT_NE(GetTempFileNameW(directory, L"vx2", 0, file), 0u);
    Win32SerialLink link;
    EXPECT_EQ(link.open(std::string(R"(\\.\)") + win32::narrow(file), 115200),
              OpenStatus::CannotGetState);
    EXPECT_FALSE(link.isOpen());
    EXPECT_FALSE(link.lastErrorText().empty());
    DeleteFileW(file);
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

// On a COM port that reaches a box taking an upload (scripts/windows-e2e.sh names one in
// VX20_TEST_PORT): an open link belongs to the transfer that opened it, so a second open is
// refused and the port stays open and answering.
TEST(Win32SerialLinkOnAPort, ASecondOpenOfAnOpenLinkIsRefusedAndLeavesItOpen) {
    const char* port = std::getenv("VX20_TEST_PORT");
    if (port == nullptr) {
        GTEST_SKIP() << "no port to open: scripts/windows-e2e.sh names one in VX20_TEST_PORT";
    }
    Win32SerialLink link;
    ASSERT_EQ(link.open(port, 115200), OpenStatus::Ok) << link.lastErrorText();
    EXPECT_EQ(link.open(port, 115200), OpenStatus::CannotOpen);
    EXPECT_NE(link.lastErrorText().find("open already"), std::string::npos) << link.lastErrorText();
    EXPECT_TRUE(link.isOpen());
    link.setTimeouts(2000, 1000);
    EXPECT_EQ(link.writeByte(0x17), 1u);  // the call: ETB
    std::uint8_t answer = 0;
    EXPECT_EQ(link.readByte(answer).count, 1u);
    EXPECT_EQ(answer, 0x06) << "the box answers ACK on the same port";
}

TEST(Win32SerialLink, SystemErrorTextsAreTheSystemsWords) {
    const std::string text = win32::systemErrorText(ERROR_ACCESS_DENIED);
    EXPECT_FALSE(text.empty());
    EXPECT_NE(text.back(), '\n');
    EXPECT_NE(text.back(), '.');
}

}  // namespace
}  // namespace vx20
