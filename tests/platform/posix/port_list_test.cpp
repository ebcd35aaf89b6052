// The serial port list: which device names it lists, in which order, and what a by-id
// name points at.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/serial_ports.h"
#include "support/temp_dir.h"

namespace vx20::platform {
namespace {

TEST(PortList, ListsByIdNamesThenAdaptersThenBuiltInPortsInNumberOrder) {
    vx20::test::TempDir dev;
    for (const char* name : {"ttyUSB0", "ttyUSB10", "ttyUSB2", "ttyS10", "ttyS2", "ttyACM0", "tty",
                             "ttyUSB", "null"}) {
        std::ofstream(dev.file(name)).flush();
    }
    std::filesystem::create_directories(dev.file("serial/by-id"));
    std::filesystem::create_symlink("../../ttyUSB0", dev.file("serial/by-id/usb-Maker_Cable-if00"));

    const vx20::test::TempDir sys;  // no device tree to ask: every name counts as a device
    std::vector<std::string> listed;
    std::vector<std::string> offeredByTheSetupDialog;
    std::string byIdTarget;
    for (const SerialPortEntry& entry : listSerialPorts(dev.path().string(), sys.path().string())) {
        const std::string name = std::filesystem::path(entry.path).filename().string();
        listed.push_back(name);
        if (!entry.target.empty()) {
            byIdTarget = entry.target;
        }
        if (!entry.builtIn && !entry.hasStableName) {
            offeredByTheSetupDialog.push_back(name);
        }
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"usb-Maker_Cable-if00", "ttyUSB0", "ttyUSB2",
                                                "ttyUSB10", "ttyACM0", "ttyS2", "ttyS10"}));
    EXPECT_EQ(byIdTarget, dev.file("ttyUSB0"));
    // ttyUSB0 has a stable name; the ttyS ports are built in.
    EXPECT_EQ(offeredByTheSetupDialog,
              (std::vector<std::string>{"usb-Maker_Cable-if00", "ttyUSB2", "ttyUSB10", "ttyACM0"}));
    EXPECT_TRUE(listSerialPorts(dev.file("nothing"), sys.path().string()).empty());
}

// Linux makes ttyS0..ttyS3 whether or not a UART is there; the device tree tells: a serial
// port's `type` (0: no UART), any other tty's driver. A name the tree does not know is
// taken for a device.
TEST(PortList, MarksTheNamesWithNothingBehindThem) {
    vx20::test::TempDir dev;
    vx20::test::TempDir sys;
    const auto ttyEntry = [&](const std::string& name) {
        const std::string entry = "class/tty/" + name;
        std::filesystem::create_directories(sys.file(entry));
        return entry;
    };
    sys.write(ttyEntry("ttyS0") + "/type", "4\n");  // a 16550A
    sys.write(ttyEntry("ttyS1") + "/type", "0\n");  // no UART
    ttyEntry("ttyS2");                              // no type to read, no driver either
    std::filesystem::create_directories(sys.file(ttyEntry("ttyACM0") + "/device/driver"));
    ttyEntry("ttyUSB0");  // its adapter's driver went away
    for (const char* name : {"ttyS0", "ttyS1", "ttyS2", "ttyS3", "ttyACM0", "ttyUSB0"}) {
        std::ofstream(dev.file(name)).flush();
    }
    std::filesystem::create_directories(dev.file("serial/by-id"));
    std::filesystem::create_symlink("../../ttyACM0", dev.file("serial/by-id/usb-Maker_Cable-if00"));

    std::vector<std::string> withDevice;
    std::vector<std::string> without;
    for (const SerialPortEntry& entry : listSerialPorts(dev.path().string(), sys.path().string())) {
        const std::string name = std::filesystem::path(entry.path).filename().string();
        (entry.noDevice ? without : withDevice).push_back(name);
    }
    EXPECT_EQ(withDevice,
              (std::vector<std::string>{"usb-Maker_Cable-if00", "ttyACM0", "ttyS0", "ttyS3"}));
    EXPECT_EQ(without, (std::vector<std::string>{"ttyUSB0", "ttyS1", "ttyS2"}));
}

TEST(PortList, ComNamesFollowThePortTable) {
    EXPECT_EQ(comNameOf("/dev/ttyS0"), "COM1");
    EXPECT_EQ(comNameOf("/dev/ttyS11"), "COM12");
    EXPECT_EQ(comNameOf("/dev/ttyS12"), "");
    EXPECT_EQ(comNameOf("/dev/ttyUSB0"), "");
}

}  // namespace
}  // namespace vx20::platform
