/*
 * Checks on POSIX two name mappings from platform.h. devicePathForPort turns COM1 to COM12, in
 * either case, into /dev/ttyS0 to /dev/ttyS11, passes any name with a slash as it stands, and
 * rejects everything else. portNameForFlag upper-cases COM names, keeps paths and looks a bare
 * name up in /dev.
 */
#include "platform/platform.h"

#include <gtest/gtest.h>

namespace vx20 {
namespace {

TEST(PortName, ComNamesAndDevicePaths) {
    const struct {
        const char* name;
        const char* device;  // nullptr: no port
    } cases[] = {
        {"COM1", "/dev/ttyS0"},
        {"COM2", "/dev/ttyS1"},
        {"COM9", "/dev/ttyS8"},
        {"COM10", "/dev/ttyS9"},
        {"COM12", "/dev/ttyS11"},
        {"com3", "/dev/ttyS2"},
        {"/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"/dev/pts/7", "/dev/pts/7"},
        {"./relative/tty", "./relative/tty"},
        {"COM0", nullptr},
        {"COM13", nullptr},
        {"COM01", nullptr},
        {"COM", nullptr},
        {"COM1 ", nullptr},
        {"COM-1", nullptr},
        {"COM123", nullptr},
        {"LPT1", nullptr},
        {"ttyS0", nullptr},
        {"", nullptr},
    };
    // COM10 gives /dev/ttyS9, so the number is read whole and one is taken off it; COM01, COM0,
    // COM13 and any trailing text give no port.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto device = platform::devicePathForPort(c.name);
        if (c.device == nullptr) {
            EXPECT_FALSE(device.has_value()) << *device;
        } else {
            ASSERT_TRUE(device.has_value());
            EXPECT_EQ(*device, c.device);
        }
    }
}

TEST(PortName, FlagValues) {
    const struct {
        const char* flag;
        const char* port;
    } cases[] = {
        {"COM3", "COM3"},
        {"com12", "COM12"},
        {"/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"ttyACM1", "/dev/ttyACM1"},
        {"./pty-link", "./pty-link"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::portNameForFlag(c.flag), c.port) << c.flag;
    }
}

}  // namespace
}  // namespace vx20
