#include "platform/platform.h"

#include <gtest/gtest.h>

namespace vx20::platform {
namespace {

TEST(PortName, ComNamesAndDeviceNames) {
    const struct {
        const char* name;
        const char* device;  // nullptr: no port
    } cases[] = {
        {"COM1", R"(\\.\COM1)"},
        {"COM9", R"(\\.\COM9)"},
        {"COM10", R"(\\.\COM10)"},  // reachable only through the \\.\ form
        {"COM12", R"(\\.\COM12)"},
        {"COM255", R"(\\.\COM255)"},
        {"com3", R"(\\.\COM3)"},
        {R"(\\.\COM20)", R"(\\.\COM20)"},
        {R"(\\.\CNCA0)", R"(\\.\CNCA0)"},
        {R"(\\.\)", nullptr},
        {"COM0", nullptr},
        {"COM256", nullptr},
        {"COM01", nullptr},
        {"COM", nullptr},
        {"COM1 ", nullptr},
        {"COM1:", nullptr},
        {"COM-1", nullptr},
        {"COM1000", nullptr},
        {"LPT1", nullptr},
        {"/dev/ttyS0", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto device = devicePathForPort(c.name);
        if (c.device == nullptr) {
            // The message, and so the dereference, is evaluated only on failure, when a path did
            // come back.
            EXPECT_FALSE(device.has_value()) << *device;
        } else {
            // ASSERT ends the test here, before an empty optional is dereferenced below.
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
        {R"(\\.\COM10)", R"(\\.\COM10)"},
        {"ttyACM1", "ttyACM1"},  // no /dev here: opening it says the name is unknown
    };
    for (const auto& c : cases) {
        EXPECT_EQ(portNameForFlag(c.flag), c.port) << c.flag;
    }
}

}  // namespace
}  // namespace vx20::platform
