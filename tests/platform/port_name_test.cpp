#include "platform/platform.h"

#include <gtest/gtest.h>

#include "support/this_system.h"

namespace vx20::platform {
namespace {

// What a `Port` setting names on each system: COMn is /dev/ttyS(n-1) for the twelve the
// settings can hold on POSIX, \\.\COMn up to COM255 on Windows; a device is named as the
// system names it (a path with "/"; a \\.\ name) and used as it stands. nullptr: no port.
TEST(PortName, ComNamesAndDeviceNames) {
    const struct {
        const char* name;
        const char* posix;
        const char* windows;
    } cases[] = {
        {"COM1", "/dev/ttyS0", R"(\\.\COM1)"},
        {"COM2", "/dev/ttyS1", R"(\\.\COM2)"},
        {"COM9", "/dev/ttyS8", R"(\\.\COM9)"},
        {"COM10", "/dev/ttyS9", R"(\\.\COM10)"},  // Windows reaches it only as \\.\COM10
        {"COM12", "/dev/ttyS11", R"(\\.\COM12)"},
        {"com3", "/dev/ttyS2", R"(\\.\COM3)"},
        {"COM13", nullptr, R"(\\.\COM13)"},
        {"COM123", nullptr, R"(\\.\COM123)"},
        {"COM255", nullptr, R"(\\.\COM255)"},
        {"/dev/ttyUSB0", "/dev/ttyUSB0", nullptr},
        {"/dev/pts/7", "/dev/pts/7", nullptr},
        {"./relative/tty", "./relative/tty", nullptr},
        {R"(\\.\COM20)", nullptr, R"(\\.\COM20)"},
        {R"(\\.\CNCA0)", nullptr, R"(\\.\CNCA0)"},
        {R"(\\.\)", nullptr, nullptr},
        {"COM0", nullptr, nullptr},
        {"COM256", nullptr, nullptr},
        {"COM1000", nullptr, nullptr},
        {"COM01", nullptr, nullptr},
        {"COM", nullptr, nullptr},
        {"COM1 ", nullptr, nullptr},
        {"COM1:", nullptr, nullptr},
        {"COM-1", nullptr, nullptr},
        {"LPT1", nullptr, nullptr},
        {"ttyS0", nullptr, nullptr},
        {"", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const char* expected = test::thisSystem().windows ? c.windows : c.posix;
        const auto device = devicePathForPort(c.name);
        if (expected == nullptr) {
            EXPECT_FALSE(device.has_value()) << *device;
        } else {
            ASSERT_TRUE(device.has_value());
            EXPECT_EQ(*device, expected);
        }
    }
}

// What a --port value stands for. nullptr: a value that names nothing on that system.
TEST(PortName, FlagValues) {
    const struct {
        const char* flag;
        const char* posix;
        const char* windows;
    } cases[] = {
        {"COM3", "COM3", "COM3"},
        {"com12", "COM12", "COM12"},
        {"/dev/ttyUSB0", "/dev/ttyUSB0", nullptr},
        {"./pty-link", "./pty-link", nullptr},
        {R"(\\.\COM10)", nullptr, R"(\\.\COM10)"},
        // A bare device name is looked up in /dev; Windows has none, and opening the name
        // says it is unknown.
        {"ttyACM1", "/dev/ttyACM1", "ttyACM1"},
    };
    for (const auto& c : cases) {
        const char* expected = test::thisSystem().windows ? c.windows : c.posix;
        if (expected != nullptr) {
            EXPECT_EQ(portNameForFlag(c.flag), expected) << c.flag;
        }
    }
}

}  // namespace
}  // namespace vx20::platform
