// The settings of a command-line transfer: config.ini when it is there, the flags over it,
// and the packet length of 2048 when neither names one.

#include <gtest/gtest.h>

#include "cli/transfer_command.h"
#include "cli_test_helpers.h"
#include "support/temp_dir.h"

namespace vx20::cli {
namespace {

using vx20::test::TempDir;

// Each row is one command-line transfer: the config.ini text to write (or none), the flags given,
// and what the resulting settings must hold. The loop writes the file into a fresh temporary
// directory, reads the settings from there together with the flags, and compares port, baud rate,
// the packet-length override and the packet length the receiver will use. In the rows, the
// override holds the flag's value or 2048 when the file names no PacketLength, and is empty when
// the file's PacketLength is used.
struct SettingsCase {
    const char* name;
    const char* config;  // nullptr: no config.ini
    Invocation flags;
    std::string port;
    int baud;
    std::optional<std::uint32_t> override;
    std::uint32_t packetLength;  // what the receiver will use
};

// An empty optional means the flag was not given; the command is always a download of box.dat.
Invocation withFlags(std::optional<std::string> port, std::optional<int> baud,
                     std::optional<std::uint32_t> packetLength) {
    Invocation invocation;
    invocation.command = Command::Download;
    invocation.file = "box.dat";
    invocation.port = std::move(port);
    invocation.baudRate = baud;
    invocation.packetLength = packetLength;
    return invocation;
}

TEST(TransferSettings, FlagsOverConfigOverDefaults) {
    const char* full = "[OPTIONS]\nLastDir=/tmp/\nPort=COM3\nBAUD_RATE=57600\nPacketLength=1024\n";
    const char* noPacketLength = "[OPTIONS]\nLastDir=/tmp/\nPort=COM4\n";
    const char* noLastDir = "[OPTIONS]\nPort=COM5\nBAUD_RATE=38400\nPacketLength=512\n";
    const Invocation none = withFlags(std::nullopt, std::nullopt, std::nullopt);
    const Invocation all = withFlags("/dev/ttyUSB1", 9600, 2000);
    // With no config.ini and no flag, the port is COM1 and the baud rate 115200; the port flag
    // "com7" is expected back as COM7.
    const std::vector<SettingsCase> cases = {
        {"no file, no flags", nullptr, none, "COM1", 115200, 2048u, 2048},
        {"no file, flags", nullptr, all, "/dev/ttyUSB1", 9600, 2000u, 2000},
        {"file, no flags: PacketLength read from the file", full, none, "COM3", 57600, std::nullopt,
         1024},
        {"file and flags: flags win", full, all, "/dev/ttyUSB1", 9600, 2000u, 2000},
        {"file without PacketLength", noPacketLength, none, "COM4", 115200, 2048u, 2048},
        {"file without LastDir is fine", noLastDir, none, "COM5", 38400, std::nullopt, 512},
        {"only the port flag", full, withFlags("com7", std::nullopt, std::nullopt), "COM7", 57600,
         std::nullopt, 1024},
    };
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // Rows with no config leave the directory empty, so the check at the end can see whether
        // anything wrote config.ini.
        if (c.config != nullptr) {
            test::writeText(dir.file("config.ini"), c.config);
        }
        const Settings settings =
            transferSettings(workingDirectoryOnly(dir.path().string()), c.flags).settings;
        EXPECT_EQ(settings.Port, c.port);
        EXPECT_EQ(settings.BAUD_RATE, c.baud);
        EXPECT_EQ(settings.packetLengthOverride, c.override);
        EXPECT_EQ(settings.packetLength(), c.packetLength);
        // This holds at once when a config was written; it can only fail for the rows that wrote
        // none.
        EXPECT_FALSE(std::filesystem::exists(dir.file("config.ini")) && c.config == nullptr)
            << "the command line never creates config.ini";
    }
}

}  // namespace
}  // namespace vx20::cli
