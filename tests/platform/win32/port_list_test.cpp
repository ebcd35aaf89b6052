#include <gtest/gtest.h>

#include "platform/serial_ports.h"

namespace vx20::platform {
namespace {

TEST(PortList, ComNamesOfDevices) {
    const struct {
        const char* device;
        const char* comName;  // "" for none
    } cases[] = {
        {"COM1", "COM1"},     {"com7", "COM7"},           {R"(\\.\COM12)", "COM12"},
        {"COM200", "COM200"}, {R"(\\.\CNCA0)", ""},       {"LPT1", ""},
        {"/dev/ttyS0", ""},   {R"(\Device\Serial0)", ""}, {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        EXPECT_EQ(comNameOf(c.device), c.comName);
    }
}

// Whatever the machine has, every entry names a port that can be opened by its name.
TEST(PortList, EveryListedPortHasAComName) {
    for (const SerialPortEntry& port : listSerialPorts()) {
        SCOPED_TRACE(port.path);
        EXPECT_FALSE(port.comName.empty());
        EXPECT_FALSE(port.target.empty());
    }
}

}  // namespace
}  // namespace vx20::platform
