/*
 * Tests the ini module's readers, its decimal rule and its writers against files in a temporary
 * folder. Reads match section and key in any case, trim blanks, strip outer quotes and take the
 * first of a doubled key. They cut the result to a longest length and fall back to the default
 * only when key, section or file is absent. Writes change just the key's value, or add the key
 * after the section's last key, or add the section at the end, keeping line endings and byte order
 * mark. Text that would break the file is refused, and a failed write returns the system's error
 * message.
 */
#include "settings/ini_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <limits>
#include <system_error>
#include <vector>

#include "support/read_only_file.h"
#include "support/temp_dir.h"

namespace vx20::ini {
namespace {

using test::TempDir;

// One read scenario: the file's text, the key looked up in OPTIONS, the longest length handed to
// readText and the text it should return.
struct ReadCase {
    const char* name;
    std::string text;
    const char* key;
    // The value is cut, not rejected, when too long: "1152000" with 6 gives "115200", and "123"
    // with 2 gives "12".
    std::size_t longest;
    std::string expected;  // with the default "DEF"
};

TEST(IniRead, TextValuesFromTheFile) {
    const std::vector<ReadCase> cases = {
        {"plain value", "[OPTIONS]\nPort=COM3\n", "Port", 5, "COM3"},
        {"cut to the longest length", "[OPTIONS]\nBAUD_RATE=1152000\n", "BAUD_RATE", 6, "115200"},
        {"three-digit value cut to two", "[OPTIONS]\nSPEED=123\n", "SPEED", 2, "12"},
        {"section and key in another case", "[options]\nPORT=COM4\n", "Port", 5, "COM4"},
        {"blanks around = and the value", "[OPTIONS]\n  Port \t=  COM5 \t\n", "Port", 5, "COM5"},
        {"blanks inside the brackets", "[ OPTIONS ]\nPort=COM6\n", "Port", 5, "COM6"},
        {"missing key", "[OPTIONS]\nLastDir=/tmp/\n", "Port", 5, "DEF"},
        {"missing section", "[OTHER]\nPort=COM6\n", "Port", 5, "DEF"},
        {"empty file", "", "Port", 5, "DEF"},
        {"key before any section", "Port=COM3\n[OPTIONS]\n", "Port", 5, "DEF"},
        {"same key in an earlier section", "[OTHER]\nPort=X\n[OPTIONS]\nPort=COM7\n", "Port", 5,
         "COM7"},
        {"section given twice", "[OPTIONS]\nA=1\n[X]\nB=2\n[OPTIONS]\nPort=COM8\n", "Port", 5,
         "COM8"},
        {"comment lines are no keys", "[OPTIONS]\n;Port=COM8\n # Port=COM9\nPort=COM2\n", "Port", 5,
         "COM2"},
        {"key given twice: first wins", "[OPTIONS]\nPort=COM1\nPort=COM2\n", "Port", 5, "COM1"},
        {"CRLF line endings", "[OPTIONS]\r\nPort=COM3\r\nDFA=1\r\n", "Port", 5, "COM3"},
        {"last line without ending", "[OPTIONS]\nPort=COM9", "Port", 5, "COM9"},
        {"UTF-8 byte order mark", "\xEF\xBB\xBF[OPTIONS]\nPort=COM3\n", "Port", 5, "COM3"},
        {"quotes removed", "[OPTIONS]\nLastDir=\"/home/a b/\"\n", "LastDir", 259, "/home/a b/"},
        {"semicolon inside a value kept", "[OPTIONS]\nLastDir=/a;b/\n", "LastDir", 259, "/a;b/"},
        {"empty value is not the default", "[OPTIONS]\nLastDir=\n", "LastDir", 3, ""},
        {"line without = ignored", "[OPTIONS]\nPort\nPort=COM4\n", "Port", 5, "COM4"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes config.ini afresh before reading, so no case sees an earlier case's
        // text.
        const std::string path = dir.write("config.ini", c.text);
        EXPECT_EQ(readText(path, "OPTIONS", c.key, "DEF", c.longest), c.expected);
    }
    SCOPED_TRACE("missing file");
    // The cut applies to the default as well: "default" with a longest length of 3 comes back as
    // "def".
    EXPECT_EQ(readText(dir.file("absent.ini"), "OPTIONS", "Port", "COM1", 5), "COM1");
    EXPECT_EQ(readText(dir.file("absent.ini"), "OPTIONS", "Port", "default", 3), "def");
}

// Leading blanks and one sign are allowed, and digits are taken up to the first non-digit. No
// digits, a blank between sign and digit, or a "0x" prefix give 0. Values past the 32-bit range
// stop at the nearest limit, so "2147483648" gives the maximum.
TEST(IniRead, DecimalRule) {
    const struct {
        const char* text;
        std::int32_t expected;
    } cases[] = {
        {"352", 352},
        {"  42", 42},
        {"\t9", 9},
        {"+7", 7},
        {"-12", -12},
        {"12abc", 12},
        {"007", 7},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {" - 5", 0},
        {"0x10", 0},
        {"2147483647", 2147483647},
        {"2147483648", std::numeric_limits<std::int32_t>::max()},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"-99999999999999999999", std::numeric_limits<std::int32_t>::min()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseDecimal(c.text), c.expected);
    }
}

// A present key whose value is not a number yields 0 through the decimal rule, not the default.
// The default comes back only for a missing key, section or file.
TEST(IniRead, IntegerDefaultOnlyWhenKeyOrFileAbsent) {
    TempDir dir;
    const std::string path =
        dir.write("config.ini", "[OPTIONS]\nPacketLength = 2048\nSPEED=fast\nEMPTY=\n");
    EXPECT_EQ(readInt(path, "options", "packetlength", 0), 2048);
    EXPECT_EQ(readInt(path, "OPTIONS", "SPEED", 10), 0);
    EXPECT_EQ(readInt(path, "OPTIONS", "EMPTY", 10), 0);
    EXPECT_EQ(readInt(path, "OPTIONS", "Missing", 10), 10);
    EXPECT_EQ(readInt(path, "OTHER", "PacketLength", 10), 10);
    EXPECT_EQ(readInt(dir.file("absent.ini"), "OPTIONS", "PacketLength", 10), 10);
}

struct WriteCase {
    const char* name;
    std::string before;
    const char* key;
    const char* value;
    std::string after;
};

TEST(IniWrite, ChangesOnlyTheKeyLine) {
    // In the first case the section matches as [options] and the line keeps "PORT = " as written.
    // Only the text after = changes, its trailing blank going with the old value. Port under
    // [GENERAL] is untouched.
    const std::vector<WriteCase> cases = {
        {"replace in place, all else kept",
         "; settings\r\n[GENERAL]\r\nPort=keep\r\n\r\n[options]\r\n# the port\r\nPORT = COM1 "
         "\r\nLastDir=/tmp/\r\n\r\n[OTHER]\r\nX=1\r\n",
         "Port", "COM12",
         "; settings\r\n[GENERAL]\r\nPort=keep\r\n\r\n[options]\r\n# the port\r\nPORT = COM12"
         "\r\nLastDir=/tmp/\r\n\r\n[OTHER]\r\nX=1\r\n"},
        {"replace the first of a doubled key", "[OPTIONS]\nPort=COM1\nPort=COM2\n", "Port", "COM3",
         "[OPTIONS]\nPort=COM3\nPort=COM2\n"},
        {"replace with an empty value", "[OPTIONS]\nPacketLength=2048\n", "PacketLength", "",
         "[OPTIONS]\nPacketLength=\n"},
        {"add key after the section's last key",
         "[OPTIONS]\nLastDir=/tmp/\n; trailing comment\n\n[OTHER]\nX=1\n", "Port", "COM2",
         "[OPTIONS]\nLastDir=/tmp/\nPort=COM2\n; trailing comment\n\n[OTHER]\nX=1\n"},
        {"add key to an empty section", "[OPTIONS]\n[OTHER]\nX=1\n", "Port", "COM2",
         "[OPTIONS]\nPort=COM2\n[OTHER]\nX=1\n"},
        {"add key in a CRLF file", "[OPTIONS]\r\nLastDir=/tmp/\r\n", "Port", "COM2",
         "[OPTIONS]\r\nLastDir=/tmp/\r\nPort=COM2\r\n"},
        {"add key after a last line without ending", "[OPTIONS]\nLastDir=/tmp/", "Port", "COM2",
         "[OPTIONS]\nLastDir=/tmp/\nPort=COM2\n"},
        {"add section at the end", "; only a comment\n[OTHER]\nX=1", "Port", "COM2",
         "; only a comment\n[OTHER]\nX=1\n[OPTIONS]\nPort=COM2\n"},
        // A file cut between the CR and the LF of its last line: the CR ends the line.
        {"add key after a last line ending in CR alone", "[OPTIONS]\r\nLastDir=/tmp/\r", "Port",
         "COM2", "[OPTIONS]\r\nLastDir=/tmp/\r\nPort=COM2\r\n"},
        {"add section after a last line ending in CR alone", "[OTHER]\r\nX=1\r", "Port", "COM2",
         "[OTHER]\r\nX=1\r\n[OPTIONS]\r\nPort=COM2\r\n"},
        {"key before any section is not the section's", "Port=COM1\n", "Port", "COM2",
         "Port=COM1\n[OPTIONS]\nPort=COM2\n"},
        {"value with blanks at its ends quoted", "[OPTIONS]\nLastDir=/x/\n", "LastDir", " /a b/ ",
         "[OPTIONS]\nLastDir=\" /a b/ \"\n"},
        {"quoted value quoted again", "[OPTIONS]\n", "LastDir", "\"q\"",
         "[OPTIONS]\nLastDir=\"\"q\"\"\n"},
        {"byte order mark kept", "\xEF\xBB\xBF[OPTIONS]\nPort=COM1\n", "Port", "COM2",
         "\xEF\xBB\xBF[OPTIONS]\nPort=COM2\n"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write("config.ini", c.before);
        EXPECT_TRUE(writeText(path, "OPTIONS", c.key, c.value));
        EXPECT_EQ(dir.read("config.ini"), c.after);
        // Every written value must read back unchanged. " /a b/ " was written quoted, so its
        // blanks survive the read's trimming. "\"q\"" was written as ""q"", so the read strips one
        // pair and returns "q" with its quotes.
        EXPECT_EQ(readText(path, "OPTIONS", c.key, "DEF", 259), c.value);
    }
}

// The first write creates the file with its section, and the second adds Port after LastDir. After
// both, no file named path plus ".new" is left behind.
TEST(IniWrite, CreatesAMissingFile) {
    TempDir dir;
    const std::string path = dir.file("config.ini");
    EXPECT_TRUE(writeText(path, "OPTIONS", "LastDir", "/home/user/images/"));
    EXPECT_TRUE(writeText(path, "OPTIONS", "Port", "COM2"));
    EXPECT_EQ(dir.read("config.ini"), "[OPTIONS]\nLastDir=/home/user/images/\nPort=COM2\n");
    EXPECT_FALSE(std::filesystem::exists(path + ".new"));
}

// Each of these returns false and leaves the file as it was. A CR or LF in the value would start a
// new line, here a new [EVIL] section. An = in the key, an empty key, a key starting with ";" or a
// "]" in the section name are refused too.
TEST(IniWrite, RefusesTextThatWouldBreakTheFile) {
    TempDir dir;
    const std::string before = "[OPTIONS]\nPort=COM1\n";
    const std::string path = dir.write("config.ini", before);
    EXPECT_FALSE(writeText(path, "OPTIONS", "Port", "COM2\n[EVIL]"));
    EXPECT_FALSE(writeText(path, "OPTIONS", "Port", "COM2\r"));
    EXPECT_FALSE(writeText(path, "OPTIONS", "A=B", "1"));
    EXPECT_FALSE(writeText(path, "OPTIONS", "", "1"));
    EXPECT_FALSE(writeText(path, "OPTIONS", ";Port", "1"));
    EXPECT_FALSE(writeText(path, "OPT]IONS", "Port", "1"));
    EXPECT_EQ(dir.read("config.ini"), before);
}

// A write that cannot be made leaves the file as it was and says why in the system's own
// words; a read-only file stays read-only even where its folder would let a new file take
// its place.
TEST(IniWrite, AFailedWriteSaysWhyAndChangesNothing) {
    TempDir dir;
    const std::string before = "[OPTIONS]\nPort=COM1\n";
    const std::string path = dir.write("config.ini", before);
    {
        test::ReadOnlyFile readOnly(path);
        // The read-only checks run only when done() reports true; otherwise this block is skipped
        // and the rest of the test still runs.
        if (readOnly.done()) {
            const WriteStatus status = writeText(path, "OPTIONS", "Port", "COM2");
            EXPECT_FALSE(status);
            // Either message passes, as the system may report EACCES or EPERM for a file it will
            // not let be replaced.
            EXPECT_TRUE(status.reason == std::generic_category().message(EACCES) ||
                        status.reason == std::generic_category().message(EPERM))
                << status.reason;
            EXPECT_EQ(dir.read("config.ini"), before);
            EXPECT_FALSE(std::filesystem::exists(path + ".new"));
        }
    }
    // A path inside a folder that does not exist fails with the ENOENT message.
    const WriteStatus missingFolder =
        writeText(dir.file("gone/config.ini"), "OPTIONS", "Port", "COM2");
    EXPECT_FALSE(missingFolder);
    EXPECT_EQ(missingFolder.reason, std::generic_category().message(ENOENT));

    // A folder standing where the file should be fails with the EISDIR message.
    std::filesystem::create_directories(dir.file("folder.ini"));
    const WriteStatus aFolder = writeText(dir.file("folder.ini"), "OPTIONS", "Port", "COM2");
    EXPECT_FALSE(aFolder);
    EXPECT_EQ(aFolder.reason, std::generic_category().message(EISDIR));

    // A refused value also fails with a non-empty reason, though no system call failed.
    const WriteStatus broken = writeText(path, "OPTIONS", "Port", "COM2\n[EVIL]");
    EXPECT_FALSE(broken);
    EXPECT_NE(broken.reason, "");
}

// Several keys go in one write, in order, and all or none of them land.
TEST(IniWrite, WritesSeveralKeysAtOnce) {
    // Keys are applied in order: Port is replaced in place and PacketLength is added after it.
    TempDir dir;
    const std::string path = dir.write("config.ini", "[OPTIONS]\nLastDir=/x/\nPort=COM1\n");
    EXPECT_TRUE(writeValues(path, "OPTIONS", {{"Port", "COM3"}, {"PacketLength", "1024"}}));
    EXPECT_EQ(dir.read("config.ini"), "[OPTIONS]\nLastDir=/x/\nPort=COM3\nPacketLength=1024\n");
    // The second call's bad PacketLength fails the whole call, so Port stays COM3 as well.
    EXPECT_FALSE(writeValues(path, "OPTIONS", {{"Port", "COM4"}, {"PacketLength", "1\n2"}}));
    EXPECT_EQ(dir.read("config.ini"), "[OPTIONS]\nLastDir=/x/\nPort=COM3\nPacketLength=1024\n");
}

TEST(IniWrite, KeepsTheFileModeAndWritesThroughALink) {
    TempDir dir;
    namespace fs = std::filesystem;
    const std::string real = dir.write("real.ini", "[OPTIONS]\nPort=COM1\n");
    const std::string link = dir.file("config.ini");
    std::error_code noLink;
    // The error_code overload reports a failed link in noLink instead of throwing, so a system
    // without link rights skips the test.
    fs::create_symlink(real, link, noLink);
    if (noLink) {
        GTEST_SKIP() << "this system cannot make a symbolic link here: " << noLink.message();
    }
    // Owner read and write plus group read, with nothing for others; a write that left the target
    // with any other mode fails the check below.
    const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(real, mode);

    EXPECT_TRUE(writeText(link, "OPTIONS", "Port", "COM4"));

    // Writing through the link keeps config.ini a link and puts the new text in real.ini, with
    // real.ini's mode unchanged.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(dir.read("real.ini"), "[OPTIONS]\nPort=COM4\n");
    EXPECT_EQ(fs::status(real).permissions(), mode);
}

}  // namespace
}  // namespace vx20::ini
