// `vx20 ports` over a made-up device folder and device tree: the names with nothing behind
// them are left out, and shown marked only when every name is asked for.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cli/ports.h"
#include "cli_test_helpers.h"
#include "support/temp_dir.h"

namespace vx20::cli {
namespace {

using test::CapturedFile;

struct Machine {
    vx20::test::TempDir dev;
    vx20::test::TempDir sys;
    Machine() {
        // A PC with one UART (ttyS0), the names Linux makes anyway (ttyS1..ttyS3), and a USB
        // adapter.
        for (const char* name : {"ttyS0", "ttyS1", "ttyS2", "ttyS3", "ttyACM0"}) {
            std::ofstream(dev.file(name)).flush();
            std::filesystem::create_directories(sys.file(std::string("class/tty/") + name));
        }
        sys.write("class/tty/ttyS0/type", "4\n");
        for (const char* name : {"ttyS1", "ttyS2", "ttyS3"}) {
            sys.write(std::string("class/tty/") + name + "/type", "0\n");
        }
        std::filesystem::create_directories(sys.file("class/tty/ttyACM0/device/driver"));
    }
    std::string listing(bool all) const {
        CapturedFile out;
        CapturedFile err;
        EXPECT_EQ(
            runPortsCommand({out.get(), err.get()}, all, dev.path().string(), sys.path().string()),
            exitOk);
        EXPECT_EQ(err.text(), "");
        return out.text();
    }
};

TEST(PortsCommand, ListsOnlyPortsWithADeviceUnlessAllAreAskedFor) {
    const Machine machine;
    const std::string acm = "  " + machine.dev.file("ttyACM0") + "\n";
    const std::string uart = "  " + machine.dev.file("ttyS0") + "\n";

    const std::string usual = machine.listing(false);
    EXPECT_EQ(usual.rfind("Serial devices:\n" + acm + uart + "\n", 0), 0u) << usual;
    EXPECT_EQ(usual.find(machine.dev.file("ttyS1")), std::string::npos) << usual;

    const std::string all = machine.listing(true);
    EXPECT_EQ(all.rfind("Serial devices:\n" + acm + uart, 0), 0u) << all;
    for (const char* name : {"ttyS1", "ttyS2", "ttyS3"}) {
        EXPECT_NE(all.find("  " + machine.dev.file(name) + "  [no UART]\n"), std::string::npos)
            << all;
    }
}

}  // namespace
}  // namespace vx20::cli
