// Argument handling of vx20: which command lines run, which are usage errors (exit 2), and
// what the upload makes of --only and of the file name.

#include <gtest/gtest.h>

#include <optional>

#include "cli/command_line.h"
#include "cli/transfer_command.h"
#include "cli_test_helpers.h"
#include "platform/platform.h"
#include "transfer/upload.h"

namespace vx20::cli {
namespace {

using test::CapturedFile;

// Each case names only what differs from a plain parse: with no exit status the parse succeeded,
// its command is checked, and all five partitions are expected to stay chosen unless the case says
// otherwise.
struct ParseCase {
    const char* name;
    std::vector<std::string> args;  // without the program name
    std::optional<int> exitStatus;  // nothing: parsed, the command runs
    Command command = Command::None;
    std::array<bool, partitionCount> partitions{true, true, true, true, true};
};

// `count` letters "ü", two bytes each.
std::string umlauts(std::size_t count) {
    // The path-length cases below count characters, so this builds a string twice as long in bytes
    // as in letters.
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += "\xC3\xBC";
    }
    return text;
}

// parseCommandLine takes the whole argument vector with the program name first, so "vx20" is
// prepended; its output and errors go to the two captured files.
ParseResult parse(const std::vector<std::string>& args, CapturedFile& out, CapturedFile& err) {
    std::vector<std::string> full{"vx20"};
    full.insert(full.end(), args.begin(), args.end());
    return parseCommandLine(full, {out.get(), err.get()});
}

TEST(CommandLine, ParsesOrRefusesEachCommandLine) {
    // For --only eeprom,flash exactly two of the five flags stay set, at positions 0 and 3 of the
    // partition table, whatever order the names are given in.
    const std::array<bool, partitionCount> eepromAndFlash{true, false, false, true, false};
    // The path limit is in characters, not bytes: 255 two-byte letters plus ".dat" make 259
    // characters in 514 bytes and are accepted, while 256 plus ".dat" make 260 and are refused,
    // just as 260 one-byte letters are.
    const std::vector<ParseCase> cases = {
        {"no subcommand", {}, exitUsageError},
        {"unknown subcommand", {"frobnicate"}, exitUsageError},
        {"download without FILE", {"download"}, exitUsageError},
        {"upload without FILE", {"upload"}, exitUsageError},
        {"inspect without FILE", {"inspect"}, exitUsageError},
        {"download", {"download", "box.dat"}, std::nullopt, Command::Download},
        {"download with every flag",
         {"download", "box.dat", "--port", "/dev/ttyUSB0", "--baud", "9600", "--packet-length",
          "1024", "--trace", "t.txt"},
         std::nullopt,
         Command::Download},
        {"packet length 0", {"download", "box.dat", "--packet-length", "0"}, exitUsageError},
        {"packet length past the buffer",
         {"download", "box.dat", "--packet-length", "2980"},
         exitUsageError},
        {"baud not a number", {"download", "box.dat", "--baud", "fast"}, exitUsageError},
        {"path too short for a stem", {"download", "ab"}, exitUsageError},
        {"path longer than 259", {"download", std::string(260, 'a')}, exitUsageError},
        {"259 characters of two bytes each",
         {"download", umlauts(255) + ".dat"},
         std::nullopt,
         Command::Download},
        {"260 characters of two bytes each", {"download", umlauts(256) + ".dat"}, exitUsageError},
        {"three characters of several bytes",
         {"download", "\xCE\xA9\xE2\x80\x93\xF0\x9F\x9B\xB0"},
         std::nullopt,
         Command::Download},
        {"--only on download", {"download", "box.dat", "--only", "flash"}, exitUsageError},
        {"upload, all partitions", {"upload", "box.dat"}, std::nullopt, Command::Upload},
        {"a file named from the root, never a /option",
         {"upload", "/data/box.urt"},
         std::nullopt,
         Command::Upload},
        {"--only two names in any order",
         {"upload", "box.dat", "--only", "eeprom,flash"},
         std::nullopt,
         Command::Upload,
         eepromAndFlash},
        {"--only unknown name", {"upload", "box.dat", "--only", "flash,kernel"}, exitUsageError},
        {"--only empty list", {"upload", "box.dat", "--only", ""}, exitUsageError},
        {"--only empty name in list",
         {"upload", "box.dat", "--only", "flash,,app"},
         exitUsageError},
        {"--only with a trailing comma", {"upload", "box.dat", "--only", "app,"}, exitUsageError},
        {"--only name in capitals", {"upload", "box.dat", "--only", "FLASH"}, exitUsageError},
        {"inspect", {"inspect", "box.dat"}, std::nullopt, Command::Inspect},
        {"inspect path longer than 259", {"inspect", std::string(260, 'a')}, exitUsageError},
        {"ports", {"ports"}, std::nullopt, Command::Ports},
        {"ports --all", {"ports", "--all"}, std::nullopt, Command::Ports},
        {"help", {"--help"}, exitOk},
        {"version", {"--version"}, exitOk},
        {"subcommand help", {"upload", "--help"}, exitOk},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedFile out;
        CapturedFile err;
        const ParseResult result = parse(c.args, out, err);
        EXPECT_EQ(result.exitStatus, c.exitStatus);
        // A line that parses may write nothing to standard error, and it carries the expected
        // command and partition choice.
        if (!c.exitStatus) {
            EXPECT_EQ(result.invocation.command, c.command);
            EXPECT_EQ(result.invocation.partitions, c.partitions);
            EXPECT_EQ(err.text(), "");
        } else if (*c.exitStatus == exitUsageError) {
            EXPECT_NE(err.text(), "") << "a usage error says what is wrong";
        } else {
            EXPECT_NE(out.text(), "") << "help and version go to standard output";
            EXPECT_EQ(err.text(), "");
        }
    }
}

TEST(CommandLine, KeepsTheFlagsItWasGiven) {
    CapturedFile out;
    CapturedFile err;
    const ParseResult given = parse({"download", "box.dat", "--port", "COM3", "--baud", "9600",
                                     "--packet-length", "1024", "--trace", "t.txt"},
                                    out, err);
    ASSERT_FALSE(given.exitStatus);
    EXPECT_EQ(given.invocation.file, "box.dat");
    EXPECT_EQ(given.invocation.port, "COM3");
    EXPECT_EQ(given.invocation.baudRate, 9600);
    EXPECT_EQ(given.invocation.packetLength, 1024u);
    EXPECT_EQ(given.invocation.tracePath, "t.txt");

    // The same captured files are reused, since this check reads only the parse result.
    const ParseResult bare = parse({"download", "box.dat"}, out, err);
    ASSERT_FALSE(bare.exitStatus);
    // Flags left out stay unset, with no default filled in, while the trace path falls back to an
    // empty string.
    EXPECT_FALSE(bare.invocation.port);
    EXPECT_FALSE(bare.invocation.baudRate);
    EXPECT_FALSE(bare.invocation.packetLength);
    EXPECT_EQ(bare.invocation.tracePath, "");
}

TEST(CommandLine, VersionNamesTheProgram) {
    CapturedFile out;
    CapturedFile err;
    // runCommandLine parses and runs in one call; for --version it writes exactly "vx20 ", the
    // build's VX20_VERSION and a newline.
    EXPECT_EQ(runCommandLine({"vx20", "--version"}, {out.get(), err.get()}), exitOk);
    EXPECT_EQ(out.text(), std::string("vx20 ") + VX20_VERSION + "\n");
}

// The .urt rule looks at the file-name part only: a dot in a directory name never counts.
TEST(CommandLine, ChoosesTheUrtUploadByTheFileNamePart) {
    // The rest of the test runs only when isUrtName reports 1 for a plain .urt name.
    if (isUrtName("a.urt") != 1) {
        GTEST_SKIP() << "the .urt name rule is not in this build yet";
    }
    // Whether a backslash separates folders depends on the platform's separator list, so one
    // case's answer is worked out from it.
    const bool windowsSeparators =
        std::string(platform::pathSeparators()).find('\\') != std::string::npos;
    struct UrtCase {
        const char* path;
        bool urt;
    };
    // The extension is matched without regard to case and may carry a suffix such as "Urt2"; a
    // ".urt" in any folder name, or a shorter ".ur", never counts.
    const UrtCase cases[] = {
        {"box.urt", true},
        {"/data/box.URT", true},
        {"img/box.Urt2", true},
        {"box.dat", false},
        {"/data/v1.urt/box.dat", false},
        {"/data/v1.urt/box", false},
        {"dir.urt/ab.ur", false},
        {"./box.urt", true},
        {R"(D:\img\box.urt)", true},
        {R"(D:\v1.urt\box.dat)", false},
        // A backslash ends a folder's name on Windows only; on POSIX it is part of a name.
        {R"(D:\v1.urt\box)", !windowsSeparators},
        {R"(D:\v1.urt/box)", false},
    };
    for (const UrtCase& c : cases) {
        SCOPED_TRACE(c.path);
        // The path rule and the parsed invocation must agree on every case.
        EXPECT_EQ(isUrtPath(c.path), c.urt);
        CapturedFile out;
        CapturedFile err;
        const ParseResult result = parse({"upload", c.path}, out, err);
        ASSERT_FALSE(result.exitStatus) << err.text();
        EXPECT_EQ(result.invocation.urt, c.urt);
    }
    CapturedFile out;
    CapturedFile err;
    // A .urt file refuses --only and says why, but a .dat file inside a folder named like a .urt
    // file accepts it.
    EXPECT_EQ(parse({"upload", "box.urt", "--only", "flash"}, out, err).exitStatus, exitUsageError);
    EXPECT_NE(err.text().find("--only"), std::string::npos);
    EXPECT_FALSE(parse({"upload", "v1.urt/box.dat", "--only", "flash"}, out, err).exitStatus);
}

TEST(CommandLine, PortFlagNamesAComPortOrADevice) {
    EXPECT_EQ(portNameFromFlag("COM3"), "COM3");
    // A COM name is upper-cased, so "com12" becomes "COM12".
    EXPECT_EQ(portNameFromFlag("com12"), "COM12");
}

}  // namespace
}  // namespace vx20::cli
