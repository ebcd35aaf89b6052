#include "platform/win32/files.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "image/stdio_files.h"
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

// Names in many letters: every file call must reach the file named, and no other (a
// name passed through the ANSI code page turns into another: "Omega" for "Ωmega", or the
// UTF-8 bytes read as letters of their own). The folder is read back through the
// standard library's own UTF-8 paths, a conversion of its own.
TEST(Win32Files, EveryCallReachesTheFileNamedInAnyLetters) {
    const std::vector<std::string> names = {
        "\xCE\xA9mega.ur1",  // Ωmega
        "Gr\xC3\xBC\xC3\x9F"
        "e \xC3\xB1"
        "and\xC3\xBA \xC3\xA9.ur1",  // Grüße ñandú é
        "Tarifa\xE2\x80\x93"
        "2024 \xE2\x82\xAC \xE2\x80\x99 \xC5\x93.ur1",                   // – € ’ œ
        "\xD0\xA1\xD0\xBF\xD1\x83\xD1\x82\xD0\xBD\xD0\xB8\xD0\xBA.ur1",  // Спутник
        "\xE8\xA1\x9B\xE6\x98\x9F.ur1",                                  // 衛星
        "box \xF0\x9F\x9B\xB0 sat.ur1",                                  // an emoji
    };
    TempDir dir;
    const std::string lookAlike = dir.write("Omega.ur1", "the look-alike");
    const auto utf8 = [](const std::filesystem::path& path) {
        const std::u8string text = path.u8string();
        return std::string(text.begin(), text.end());
    };
    // The names in the folder, the look-alike apart.
    const auto folder = [&] {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            if (entry.path().filename() != "Omega.ur1") {
                found.push_back(utf8(entry.path().filename()));
            }
        }
        return found;
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string path = utf8(dir.path()) + "\\" + name;
        EXPECT_FALSE(platform::fileExists(path.c_str()));

        Win32OutputFile out;
        ASSERT_TRUE(out.create(path.c_str()));
        EXPECT_EQ(out.write(reinterpret_cast<const std::uint8_t*>(textModeTraps.data()),
                            textModeTraps.size())
                      .count,
                  textModeTraps.size());
        out.close();
        EXPECT_EQ(folder(), std::vector<std::string>{name});
        EXPECT_TRUE(platform::fileExists(path.c_str()));

        Win32UploadFile in;
        ASSERT_TRUE(in.open(path.c_str()));
        std::uint8_t bytes[16] = {};
        EXPECT_EQ(in.read(bytes, sizeof bytes), textModeTraps.size());
        in.close();
        char whole[16] = {};
        EXPECT_EQ(platform::readWholeFile(path.c_str(), whole, sizeof whole),
                  static_cast<long>(textModeTraps.size()));
        std::FILE* stream = platform::openFile(path.c_str(), "rb");
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, stream), textModeTraps.size());
        std::fclose(stream);

        EXPECT_TRUE(out.remove(path.c_str()));
        EXPECT_TRUE(folder().empty());
        EXPECT_EQ(dir.read("Omega.ur1"), "the look-alike") << lookAlike;
    }
    // Bytes that are not UTF-8 name no file: refused, never turned into another name.
    const std::string bad = utf8(dir.path()) + "\\bad\xFF.ur1";
    Win32OutputFile out;
    EXPECT_FALSE(out.create(bad.c_str()));
    EXPECT_FALSE(platform::fileExists(bad.c_str()));
    EXPECT_TRUE(folder().empty());
}

TEST(Win32Files, TheWorkingDirectoryIsToldInUtf8) {
    TempDir dir;
    const std::string name = "\xCE\xA9mega \xE8\xA1\x9B";  // Ωmega 衛
    const std::filesystem::path folder =
        dir.path() / std::filesystem::path(std::u8string(name.begin(), name.end()));
    std::filesystem::create_directory(folder);
    test::ScopedWorkingDirectory inside(folder);
    const std::string told = platform::currentDirectory();
    ASSERT_GE(told.size(), name.size());
    EXPECT_EQ(told.substr(told.size() - name.size()), name);
}

}  // namespace
}  // namespace vx20
