/*
 * Checks how Settings reads config.ini. loadSettings takes a folder, fills the transfer fields
 * from its [OPTIONS] section and returns 0, or returns 1 and empties them when the file or a
 * usable LastDir is missing. Later tests pin the file's path at load time, check that readText,
 * writeText and packetLength go to the file at each call with and without a whole-file reader, and
 * check that loadForCommandLine falls back to defaults. Each case makes its own TempDir, so no
 * case sees another's file.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/platform.h"
#include "support/temp_dir.h"

namespace vx20 {
namespace {

using test::ScopedWorkingDirectory;
using test::TempDir;

// The values one case expects in the Settings fields of the same names after a successful load.
struct Loaded {
    std::string Port;
    std::int32_t BAUD_RATE;
    std::int32_t SPEED;
    char DFA;
    std::int32_t DFA_PACKAGE_NUMBER;
    std::int32_t PACKAGE_NUMBER;
};

struct LoadCase {
    const char* name;
    const char* optionsLines;  // after "[OPTIONS]\n"
    Loaded expected;
};

TEST(LoadSettings, ValuesTakenFromTheFile) {
    // The cases expect Port cut to 5 characters unless it is a device path, and numbers cut by
    // digit count. For example, BAUD_RATE=1152000 becomes 115200, SPEED=123 becomes 12, DFA=01
    // becomes '0' and PACKAGE_NUMBER=12345 becomes 123. Integers read like atoi: "fast" gives 0, "
    // 7x" gives 7 and "-5" stays -5.
    const std::vector<LoadCase> cases = {
        {"LastDir empty: every default", "LastDir=\n", {"COM1", 115200, 10, '0', 352, 352}},
        {"LastDir set, keys given",
         "LastDir=/home/u/\nPort=COM12\nBAUD_RATE=9600\nSPEED=5\nDFA=1\nDFA_PACKAGE_NUMBER=100\n"
         "PACKAGE_NUMBER=200\n",
         {"COM12", 9600, 5, '1', 100, 200}},
        {"values cut to their longest length",
         "LastDir=/x/\nPort=COM123\nBAUD_RATE=1152000\nSPEED=123\nDFA=01\n"
         "DFA_PACKAGE_NUMBER=3521\nPACKAGE_NUMBER=12345\n",
         {"COM12", 115200, 12, '0', 352, 123}},
        {"device path kept whole",
         "LastDir=/x/\nPort=/dev/ttyUSB0\n",
         {"/dev/ttyUSB0", 115200, 10, '0', 352, 352}},
        {"Windows device name kept whole",
         "LastDir=/x/\nPort=\\\\.\\COM20\n",
         {R"(\\.\COM20)", 115200, 10, '0', 352, 352}},
        {"integers by the decimal rule",
         "LastDir=/x/\nBAUD_RATE=fast\nSPEED= 7x\nPACKAGE_NUMBER=-5\n",
         {"COM1", 0, 7, '0', 352, -5}},
        {"other letter case",
         "lastdir=/x/\nport=COM3\nbaud_rate=57600\n",
         {"COM3", 57600, 10, '0', 352, 352}},
        {"empty DFA", "LastDir=/x/\nDFA=\n", {"COM1", 115200, 10, '\0', 352, 352}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("config.ini", std::string("[OPTIONS]\n") + c.optionsLines);
        Settings settings;
        // ASSERT, not EXPECT: after a failed load the field checks below would only add noise.
        ASSERT_EQ(settings.loadSettings(dir.path().string()), 0);
        // settingsPath is the given folder joined with config.ini, and it is kept even when no key
        // comes from it.
        EXPECT_EQ(settings.settingsPath, dir.file("config.ini"));
        EXPECT_EQ(settings.Port, c.expected.Port);
        EXPECT_EQ(settings.BAUD_RATE, c.expected.BAUD_RATE);
        EXPECT_EQ(settings.SPEED, c.expected.SPEED);
        EXPECT_EQ(settings.DFA, c.expected.DFA);
        EXPECT_EQ(settings.DFA_PACKAGE_NUMBER, c.expected.DFA_PACKAGE_NUMBER);
        EXPECT_EQ(settings.PACKAGE_NUMBER, c.expected.PACKAGE_NUMBER);
    }
}

// Each of these counts as no settings at all: loadSettings returns 1, Port becomes empty and
// BAUD_RATE becomes 0.
TEST(LoadSettings, FileCountsAsMissing) {
    const struct {
        const char* name;
        const char* text;  // nullptr: no file at all
    } cases[] = {
        {"no config.ini", nullptr},
        {"no LastDir key", "[OPTIONS]\nPort=COM2\n"},
        {"LastDir in another section", "[OTHER]\nLastDir=/x/\n"},
        {"LastDir beginning with 1", "[OPTIONS]\nLastDir=1images/\nPort=COM2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (c.text != nullptr) {
            dir.write("config.ini", c.text);
        }
        Settings settings;
        // Set first so the check below shows that a failed load empties Port, not merely leaves it
        // alone.
        settings.Port = "stale";
        EXPECT_EQ(settings.loadSettings(dir.path().string()), 1);
        EXPECT_EQ(settings.Port, "");
        EXPECT_EQ(settings.BAUD_RATE, 0);
    }
}

// The folder is given as "." and resolved at load. After moving into the second folder, every read
// and write must still reach the first folder's file.
TEST(LoadSettings, PathFixedAtLoadEvenWhenGivenRelative) {
    TempDir first;
    TempDir second;
    first.write("config.ini", "[OPTIONS]\nLastDir=/first/\nPacketLength=2048\n");
    second.write("config.ini", "[OPTIONS]\nLastDir=/second/\nPacketLength=1024\n");
    Settings settings;
    {
        ScopedWorkingDirectory inFirst(first.path());
        ASSERT_EQ(settings.loadSettings("."), 0);
    }
    ScopedWorkingDirectory inSecond(second.path());
    EXPECT_EQ(settings.readText("LastDir", "Error", 259), "/first/");
    EXPECT_EQ(settings.packetLength(), 2048u);
    EXPECT_TRUE(settings.writeText("Port", "COM7"));
    // The write lands in the first file, and the second file never gains a Port key.
    EXPECT_NE(first.read("config.ini").find("Port=COM7"), std::string::npos);
    EXPECT_EQ(second.read("config.ini").find("Port"), std::string::npos);
}

// With the whole-file reader the command line sets, PacketLength is parsed again only when
// config.ini's bytes changed: every change must still be seen, one of the same size too.
TEST(Settings, ReadsAndWritesGoToTheFileAtEachCall) {
    // Runs the same steps with no reader, so PacketLength is parsed at every call, and with
    // platform::readWholeFile; both must give identical results.
    for (const Settings::WholeFileReader reader :
         {Settings::WholeFileReader{}, &platform::readWholeFile}) {
        SCOPED_TRACE(reader == nullptr ? "parsed at each call" : "parsed when changed");
        TempDir dir;
        dir.write("config.ini", "[OPTIONS]\nLastDir=/x/\n");
        Settings settings;
        settings.wholeFileReader = reader;
        ASSERT_EQ(settings.loadSettings(dir.path().string()), 0);
        // A missing key yields the given default text, and a missing PacketLength yields 0.
        EXPECT_EQ(settings.readText("PacketLength", "Err", 4), "Err");
        EXPECT_EQ(settings.packetLength(), 0u);

        EXPECT_TRUE(settings.writeText("PacketLength", "2048"));
        EXPECT_EQ(settings.readText("PacketLength", "Err", 4), "2048");
        EXPECT_EQ(settings.packetLength(), 2048u);
        // Called a second time with the file unchanged, so with a reader the value may come from
        // the earlier parse and must still be 2048.
        EXPECT_EQ(settings.packetLength(), 2048u);

        dir.write("config.ini", "[OPTIONS]\nLastDir=/x/\nPacketLength=512\n");  // by hand
        EXPECT_EQ(settings.packetLength(), 512u);
        // "512" and "256" are the same length, so the file keeps its size; the new value must
        // still be seen.
        dir.write("config.ini", "[OPTIONS]\nLastDir=/x/\nPacketLength=256\n");  // same size
        EXPECT_EQ(settings.packetLength(), 256u);
        // A removed file reads as 0. Writing back the very text it had before must give 256 again,
        // not a value remembered from before the removal.
        std::filesystem::remove(dir.file("config.ini"));
        EXPECT_EQ(settings.packetLength(), 0u);
        dir.write("config.ini", "[OPTIONS]\nLastDir=/x/\nPacketLength=256\n");
        EXPECT_EQ(settings.packetLength(), 256u);
    }
}

// PacketLength=-1 is taken as an unsigned 32-bit value, and a nonzero override wins over whatever
// the file says.
TEST(Settings, PacketLengthOverrideAndNegativeValue) {
    TempDir dir;
    dir.write("config.ini", "[OPTIONS]\nLastDir=/x/\nPacketLength=-1\n");
    Settings settings;
    ASSERT_EQ(settings.loadSettings(dir.path().string()), 0);
    EXPECT_EQ(settings.packetLength(), 0xFFFFFFFFu);  // refused by the receiver as too long
    settings.packetLengthOverride = 1024;
    EXPECT_EQ(settings.packetLength(), 1024u);
}

// Unlike loadSettings, a missing LastDir is no failure here. Without a file the call returns false
// and leaves the defaults; a file without LastDir returns true and its keys are taken.
TEST(LoadForCommandLine, MissingFileOrLastDirIsFine) {
    {
        TempDir dir;
        Settings settings;
        EXPECT_FALSE(settings.loadForCommandLine(dir.path().string()));
        EXPECT_EQ(settings.settingsPath, dir.file("config.ini"));
        EXPECT_EQ(settings.Port, "COM1");
        EXPECT_EQ(settings.BAUD_RATE, 115200);
        EXPECT_EQ(settings.SPEED, 10);
        EXPECT_EQ(settings.DFA, '0');
        EXPECT_EQ(settings.PACKAGE_NUMBER, 352);
    }
    {
        TempDir dir;
        dir.write("config.ini", "[OPTIONS]\nPort=/dev/ttyACM0\nBAUD_RATE=9600\n");
        Settings settings;
        EXPECT_TRUE(settings.loadForCommandLine(dir.path().string()));
        EXPECT_EQ(settings.Port, "/dev/ttyACM0");
        EXPECT_EQ(settings.BAUD_RATE, 9600);
    }
}

}  // namespace
}  // namespace vx20
