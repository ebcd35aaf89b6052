// vx20 ports: which device names it lists and what a by-id name points at.

#include <gtest/gtest.h>

#include "cli/ports.h"
#include "cli_test_helpers.h"
#include "support/temp_dir.h"

namespace vx20::cli {
namespace {

TEST(Ports, ListsByIdNamesThenAdaptersThenBuiltInPortsInNumberOrder) {
    vx20::test::TempDir dev;
    for (const char* name : {"ttyUSB0", "ttyS10", "ttyS2", "ttyACM0", "tty", "ttyUSB", "null"}) {
        test::writeText(dev.file(name), "");
    }
    std::filesystem::create_directories(dev.file("serial/by-id"));
    std::filesystem::create_symlink("../../ttyUSB0", dev.file("serial/by-id/usb-Maker_Cable-if00"));

    std::vector<std::string> listed;
    std::string byIdTarget;
    for (const PortEntry& entry : listPorts(dev.path().string())) {
        listed.push_back(std::filesystem::path(entry.path).filename().string());
        if (!entry.target.empty()) {
            byIdTarget = entry.target;
        }
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"usb-Maker_Cable-if00", "ttyUSB0", "ttyACM0",
                                                "ttyS2", "ttyS10"}));
    EXPECT_EQ(byIdTarget, dev.file("ttyUSB0"));
}

TEST(Ports, ComNamesFollowThePortTable) {
    EXPECT_EQ(comNameOf("/dev/ttyS0"), "COM1");
    EXPECT_EQ(comNameOf("/dev/ttyS11"), "COM12");
    EXPECT_EQ(comNameOf("/dev/ttyS12"), "");
    EXPECT_EQ(comNameOf("/dev/ttyUSB0"), "");
}

}  // namespace
}  // namespace vx20::cli
