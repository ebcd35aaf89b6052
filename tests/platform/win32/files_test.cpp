#include "platform/win32/files.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/read_only_file.h"
#include "support/temp_dir.h"

namespace vx20 {
namespace {

using test::ReadOnlyFile;
using test::TempDir;

// Bytes that a text-mode file would change: LF (CR added), CR LF (CR dropped), 0x1A (read
// taken as the end of the file), and a zero.
const std::string textModeTraps("\x02\x0A\x0D\x0A\x1A\x00\x41\x03", 8);

// The same steps on the C library's file and on the handle one: every result must agree,
// the end of the file and a step back before its start included.
std::vector<long> walk(UploadFile& file, const std::string& path) {
    std::vector<long> seen;
    seen.push_back(file.open(path.c_str()) ? 1 : 0);
    seen.push_back(file.readByte());
    std::uint8_t block[8] = {};
    seen.push_back(static_cast<long>(file.read(block, sizeof block)));
    seen.push_back(block[0]);
    seen.push_back(file.stepBack(3) ? 1 : 0);
    seen.push_back(file.readByte());
    seen.push_back(file.stepBack(100) ? 1 : 0);  // before the start: refused, position kept
    seen.push_back(file.readByte());
    seen.push_back(static_cast<long>(file.read(block, sizeof block)));  // past the end
    seen.push_back(file.readByte());
    file.rewind();
    seen.push_back(file.readByte());
    file.close();
    seen.push_back(file.isOpen() ? 1 : 0);
    seen.push_back(file.readByte());
    return seen;
}

TEST(Win32Files, UploadFileReadsAsTheCLibraryFileDoes) {
    TempDir dir;
    const std::string path = dir.write("part.ur1", std::string("\x02\x10\x20\x30\x40\x50", 6));
    const std::string traps = dir.write("traps.ur1", textModeTraps);
    const std::string missing = dir.file("none.ur1");
    const std::string locked = dir.write("locked.ur1", "abc");
    ReadOnlyFile readOnly(locked);
    for (const std::string& file : {path, traps, missing, locked}) {
        if (file == locked && !readOnly.done()) {
            continue;  // running as root under wine: a read-only file opens all the same
        }
        StdioUploadFile stdio;
        Win32UploadFile handle;
        EXPECT_EQ(walk(handle, file), walk(stdio, file)) << file;
    }
}

TEST(Win32Files, UploadFileReadsEveryByteUnchanged) {
    TempDir dir;
    const std::string path = dir.write("traps.urt", textModeTraps);
    Win32UploadFile file;
    ASSERT_TRUE(file.open(path.c_str()));
    std::uint8_t bytes[16] = {};
    ASSERT_EQ(file.read(bytes, sizeof bytes), textModeTraps.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), textModeTraps.size()),
              textModeTraps);
}

TEST(Win32Files, OutputFileCreatesAnewWritesUnchangedAndRemoves) {
    TempDir dir;
    const std::string path = dir.write("set.ur1", "old content that must go");
    Win32OutputFile file;
    ASSERT_TRUE(file.create(path.c_str()));
    const WriteResult written = file.write(
        reinterpret_cast<const std::uint8_t*>(textModeTraps.data()), textModeTraps.size());
    EXPECT_EQ(written.count, textModeTraps.size());
    EXPECT_FALSE(written.failed);
    file.close();
    EXPECT_EQ(dir.read("set.ur1"), textModeTraps);
    EXPECT_TRUE(file.write(reinterpret_cast<const std::uint8_t*>("x"), 1).failed);  // closed
    EXPECT_TRUE(file.remove(path.c_str()));
    EXPECT_FALSE(file.remove(path.c_str()));
    EXPECT_FALSE(file.create(dir.file("no/such/dir.ur1").c_str()));
}

TEST(Win32Files, ReadWholeFileTakesEveryByteAndRefusesWhatDoesNotFit) {
    TempDir dir;
    const std::string path = dir.write("config.ini", textModeTraps);
    char buffer[16] = {};
    ASSERT_EQ(platform::readWholeFile(path.c_str(), buffer, sizeof buffer),
              static_cast<long>(textModeTraps.size()));
    EXPECT_EQ(std::string(buffer, textModeTraps.size()), textModeTraps);
    EXPECT_EQ(platform::readWholeFile(path.c_str(), buffer, textModeTraps.size()),
              static_cast<long>(textModeTraps.size()));
    EXPECT_EQ(platform::readWholeFile(path.c_str(), buffer, textModeTraps.size() - 1), -1);
    EXPECT_EQ(platform::readWholeFile(dir.file("none.ini").c_str(), buffer, sizeof buffer), -1);
}

}  // namespace
}  // namespace vx20
