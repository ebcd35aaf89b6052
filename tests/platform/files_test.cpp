// The files a transfer writes and sends, and the other file calls of the platform: the
// same contract on every system, run against whichever platform is built.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "image/stdio_files.h"
#include "support/read_only_file.h"
#include "support/temp_dir.h"
#include "support/this_system.h"

namespace vx20 {
namespace {

using test::ReadOnlyFile;
using test::TempDir;

// Bytes that a text-mode file would change: LF (CR added), CR LF (CR dropped), 0x1A (read
// taken as the end of the file), and a zero.
const std::string textModeTraps("\x02\x0A\x0D\x0A\x1A\x00\x41\x03", 8);

const std::uint8_t* bytesOf(const std::string& text) {
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

std::string utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// `name` in `dir`, joined with this system's own separator.
std::string pathIn(const TempDir& dir, const std::string& name) {
    return utf8(dir.path()) + platform::pathSeparators()[0] + name;
}

// The same steps on the C library's file and on the platform's: every result must agree,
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

TEST(PlatformFiles, UploadFileReadsAsTheCLibraryFileDoes) {
    TempDir dir;
    const std::string path = dir.write("part.ur1", std::string("\x02\x10\x20\x30\x40\x50", 6));
    const std::string traps = dir.write("traps.ur1", textModeTraps);
    const std::string missing = dir.file("none.ur1");
    const std::string locked = dir.write("locked.ur1", "abc");
    ReadOnlyFile readOnly(locked);
    for (const std::string& file : {path, traps, missing, locked}) {
        if (file == locked && !readOnly.done()) {
            continue;  // as root a read-only file opens all the same
        }
        StdioUploadFile stdio;
        const std::unique_ptr<UploadFile> platformFile = platform::makeUploadFile();
        EXPECT_EQ(walk(*platformFile, file), walk(stdio, file)) << file;
    }
}

TEST(PlatformFiles, EveryByteGoesInAndComesOutUnchanged) {
    TempDir dir;
    const std::string path = dir.write("set.ur1", "old content that must go");
    const std::unique_ptr<OutputFile> out = platform::makeOutputFile();
    ASSERT_TRUE(out->create(path.c_str()));
    const WriteResult written = out->write(bytesOf(textModeTraps), textModeTraps.size());
    EXPECT_EQ(written.count, textModeTraps.size());
    EXPECT_FALSE(written.failed);
    out->close();
    EXPECT_EQ(dir.read("set.ur1"), textModeTraps);
    EXPECT_TRUE(out->write(bytesOf("x"), 1).failed);  // closed

    const std::unique_ptr<UploadFile> in = platform::makeUploadFile();
    ASSERT_TRUE(in->open(path.c_str()));
    std::uint8_t bytes[16] = {};
    ASSERT_EQ(in->read(bytes, sizeof bytes), textModeTraps.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), textModeTraps.size()),
              textModeTraps);
    in->close();

    EXPECT_TRUE(out->remove(path.c_str()));
    EXPECT_FALSE(out->remove(path.c_str()));
}

TEST(PlatformFiles, ReadWholeFileTakesEveryByteAndRefusesWhatDoesNotFit) {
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

// A failed file call keeps the system's own code, and says it in the system's own words:
// the text the command line shows after "Cannot open ... for sending:". It is the same
// for every kind of file and for the ports (platform::systemErrorText).
TEST(PlatformFiles, AFailureSaysTheSystemsOwnReason) {
    const test::ThisSystem& system = test::thisSystem();
    TempDir dir;
    const std::string file = dir.write("part.ur1", "abc");
    const std::string folder = utf8(dir.path());
    const std::string missing = pathIn(dir, "none.ur1");
    const std::string inMissingFolder =
        pathIn(dir, std::string("no-folder") + platform::pathSeparators()[0] + "part.ur1");
    const std::string locked = dir.write("locked.ur1", "abc");
    ReadOnlyFile readOnly(locked);

    const auto uploadOpen = [](const std::string& path) {
        const std::unique_ptr<UploadFile> in = platform::makeUploadFile();
        EXPECT_FALSE(in->open(path.c_str()));
        return in->lastErrorText();
    };
    const auto outputCreate = [](const std::string& path) {
        const std::unique_ptr<OutputFile> out = platform::makeOutputFile();
        EXPECT_FALSE(out->create(path.c_str()));
        return out->lastErrorText();
    };
    const auto outputRemove = [](const std::string& path) {
        const std::unique_ptr<OutputFile> out = platform::makeOutputFile();
        EXPECT_FALSE(out->remove(path.c_str()));
        return out->lastErrorText();
    };
    const auto streamOpen = [](const char* mode) {
        return [mode](const std::string& path) {
            platform::SystemError error;
            std::FILE* stream = platform::openFile(path.c_str(), mode, &error);
            EXPECT_EQ(stream, nullptr);
            if (stream != nullptr) {
                std::fclose(stream);
            }
            return platform::systemErrorText(error);
        };
    };
    const struct {
        const char* what;
        std::function<std::string(const std::string&)> call;
        std::string path;
        platform::SystemError expected;
        platform::SystemError orElse;  // another code that is as right
    } cases[] = {
        {"sending a missing file", uploadOpen, missing, system.fileNotFound, {}},
        {"sending a file of a missing folder",
         uploadOpen,
         inMissingFolder,
         system.pathNotFound,
         {}},
        {"sending a folder", uploadOpen, folder, system.folderAsFile, {}},
        {"sending a read-only file", uploadOpen, locked, system.accessDenied, system.immutable},
        {"writing into a missing folder", outputCreate, inMissingFolder, system.pathNotFound, {}},
        {"writing over a folder", outputCreate, folder, system.folderAsFile, {}},
        {"deleting a missing file", outputRemove, missing, system.fileNotFound, {}},
        {"reading a missing file", streamOpen("rb"), missing, system.fileNotFound, {}},
        {"a trace into a missing folder",
         streamOpen("w"),
         inMissingFolder,
         system.pathNotFound,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.path == locked && !readOnly.done()) {
            continue;  // as root a read-only file opens all the same
        }
        const std::string reason = c.call(c.path);
        EXPECT_FALSE(reason.empty());
        if (!c.orElse || reason != platform::systemErrorText(c.orElse)) {
            EXPECT_EQ(reason, platform::systemErrorText(c.expected));
        }
    }

    // A call that succeeds leaves no reason of an earlier failure behind.
    const std::unique_ptr<UploadFile> in = platform::makeUploadFile();
    EXPECT_FALSE(in->open(missing.c_str()));
    ASSERT_TRUE(in->open(file.c_str()));
    EXPECT_EQ(in->lastErrorText(), "");
    const std::unique_ptr<OutputFile> out = platform::makeOutputFile();
    EXPECT_FALSE(out->create(inMissingFolder.c_str()));
    ASSERT_TRUE(out->create(pathIn(dir, "new.ur1").c_str()));
    EXPECT_EQ(out->lastErrorText(), "");
}

// The system's words, shown after a message of the program's own: a line of text, in
// UTF-8, with no full stop or line break of its own; each failure its own words.
TEST(PlatformFiles, SystemErrorTextsAreTheSystemsWords) {
    const test::ThisSystem& system = test::thisSystem();
    EXPECT_EQ(platform::systemErrorText({}), "");
    std::vector<std::string> seen;
    for (const platform::SystemError error :
         {system.fileNotFound, system.accessDenied, system.folderAsFile}) {
        const std::string text = platform::systemErrorText(error);
        ASSERT_FALSE(text.empty()) << error.code;
        EXPECT_EQ(text.find('\n'), std::string::npos) << text;
        EXPECT_NE(text.back(), '.') << text;
        EXPECT_NE(text.back(), ' ') << text;
        seen.push_back(text);
    }
    EXPECT_NE(seen[0], seen[1]);
}

// Names in many letters: every file call must reach the file named, and no other (on
// Windows a name passed through the ANSI code page turns into another: "Omega" for
// "Ωmega", or the UTF-8 bytes read as letters of their own). The folder is read back
// through the standard library's own UTF-8 paths, a conversion of its own.
TEST(PlatformFiles, EveryCallReachesTheFileNamedInAnyLetters) {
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
    dir.write("Omega.ur1", "the look-alike");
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
        const std::string path = pathIn(dir, name);
        EXPECT_FALSE(platform::fileExists(path.c_str()));

        const std::unique_ptr<OutputFile> out = platform::makeOutputFile();
        ASSERT_TRUE(out->create(path.c_str())) << out->lastErrorText();
        EXPECT_EQ(out->write(bytesOf(textModeTraps), textModeTraps.size()).count,
                  textModeTraps.size());
        out->close();
        EXPECT_EQ(folder(), std::vector<std::string>{name});
        EXPECT_TRUE(platform::fileExists(path.c_str()));

        const std::unique_ptr<UploadFile> in = platform::makeUploadFile();
        ASSERT_TRUE(in->open(path.c_str())) << in->lastErrorText();
        std::uint8_t bytes[16] = {};
        EXPECT_EQ(in->read(bytes, sizeof bytes), textModeTraps.size());
        in->close();
        char whole[16] = {};
        EXPECT_EQ(platform::readWholeFile(path.c_str(), whole, sizeof whole),
                  static_cast<long>(textModeTraps.size()));
        std::FILE* stream = platform::openFile(path.c_str(), "rb");
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, stream), textModeTraps.size());
        std::fclose(stream);

        EXPECT_TRUE(out->remove(path.c_str()));
        EXPECT_TRUE(folder().empty());
        EXPECT_EQ(dir.read("Omega.ur1"), "the look-alike");
    }
}

TEST(PlatformFiles, TheWorkingDirectoryIsToldInUtf8) {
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
