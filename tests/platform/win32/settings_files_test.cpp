// The settings through the wide calls: a working folder's config.ini and the user's own,
// made at the first start, in folders named in many letters (a profile named "Jürgen" or
// "Дмитрий" among them), each read and written where it is and nowhere else.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "settings/settings.h"
#include "settings/settings_files.h"
#include "settings/settings_place.h"
#include "support/temp_dir.h"

namespace vx20 {
namespace {

namespace fs = std::filesystem;

fs::path pathOf(const std::string& utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8Of(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string contentOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The process's settings file calls are the platform's for the test's length.
class Win32SettingsFiles : public ::testing::Test {
  protected:
    void SetUp() override { settings_files::useCalls(platform::settingsFileCalls()); }
    void TearDown() override { settings_files::useCalls(settings_files::standardCalls()); }
    test::TempDir dir;
};

TEST_F(Win32SettingsFiles, SettingsLiveInFoldersNamedInAnyLetters) {
    const std::vector<std::string> names = {
        "\xCE\xA9mega",  // Ωmega
        "J\xC3\xBCrgen Gr\xC3\xBC\xC3\x9F"
        "e \xC3\xB1"
        "and\xC3\xBA \xC3\xA9",  // ü ß ñ ú é
        "Tarifa\xE2\x80\x93"
        "2024 \xE2\x82\xAC \xE2\x80\x99 \xC5\x93",                   // – € ’ œ
        "\xD0\x94\xD0\xBC\xD0\xB8\xD1\x82\xD1\x80\xD0\xB8\xD0\xB9",  // Дмитрий
        "\xE8\xA1\x9B\xE6\x98\x9F\xE5\x8F\x97\xE4\xBF\xA1",          // 衛星受信
        "box \xF0\x9F\x9B\xB0 sat",                                  // an emoji
    };
    // The look-alike a code page makes of "Ωmega": its settings must stay as they are.
    const std::string lookAlike = "[OPTIONS]\r\nLastDir=C:\\\r\nPort=COM9\r\n";
    fs::create_directories(dir.path() / "Omega" / "vx20");
    std::ofstream(dir.path() / "Omega" / "config.ini", std::ios::binary) << lookAlike;
    std::ofstream(dir.path() / "Omega" / "vx20" / "config.ini", std::ios::binary) << lookAlike;
    fs::create_directories(dir.path() / "empty");

    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const fs::path folder = dir.path() / pathOf(name);
        fs::create_directories(folder);

        // A working folder's own config.ini.
        std::ofstream(folder / "config.ini", std::ios::binary)
            << "[OPTIONS]\r\nLastDir=C:\\\r\nPort=COM3\r\n";
        SettingsPlaces working = workingDirectoryOnly(utf8Of(folder));
        working.separator = '\\';
        Settings local;
        const SettingsLoad loaded = local.loadForCommandLine(working, false);
        EXPECT_EQ(loaded.start, SettingsStart::Loaded) << loaded.reason;
        EXPECT_EQ(local.Port, "COM3");
        EXPECT_EQ(pathOf(local.settingsPath), folder / "config.ini");
        EXPECT_TRUE(local.writeText("PacketLength", "1024"));
        EXPECT_EQ(contentOf(folder / "config.ini"),
                  "[OPTIONS]\r\nLastDir=C:\\\r\nPort=COM3\r\nPacketLength=1024\r\n");

        // The user's own, made at the first start in a profile of that name.
        SettingsPlaces profile;
        profile.separator = '\\';
        profile.workingDirectory = utf8Of(dir.path() / "empty");
        profile.userFolder = utf8Of(folder / "AppData" / "vx20");
        profile.defaultLastDir = utf8Of(folder / "Documents") + "\\";
        Settings own;
        const SettingsLoad made = own.loadForDesktop(profile);
        EXPECT_EQ(made.start, SettingsStart::Made) << made.reason;
        const fs::path ownFile = folder / "AppData" / "vx20" / "config.ini";
        EXPECT_EQ(pathOf(own.settingsPath), ownFile);
        EXPECT_EQ(own.readText("LastDir", "", 1000), profile.defaultLastDir);
        EXPECT_TRUE(own.writeText("Port", "COM4"));
        Settings again;
        EXPECT_EQ(again.loadForDesktop(profile).start, SettingsStart::Loaded);
        EXPECT_EQ(again.Port, "COM4");
        EXPECT_NE(contentOf(ownFile).find("Port=COM4\n"), std::string::npos);
    }
    EXPECT_EQ(contentOf(dir.path() / "Omega" / "config.ini"), lookAlike);
    EXPECT_EQ(contentOf(dir.path() / "Omega" / "vx20" / "config.ini"), lookAlike);
    EXPECT_FALSE(fs::exists(dir.path() / "empty" / "config.ini"));
}

// What cannot be read or made is told in the system's words, and nothing else happens.
TEST_F(Win32SettingsFiles, FailuresSayWhy) {
    const fs::path folder = dir.path() / pathOf("\xCE\xA9mega");
    fs::create_directories(folder / "config.ini");  // a folder where the file would be
    const settings_files::ReadResult read =
        settings_files::readWhole(utf8Of(folder / "config.ini"));
    EXPECT_FALSE(read.text);
    EXPECT_FALSE(read.reason.empty());
    EXPECT_EQ(settings_files::kindOf(utf8Of(folder / "config.ini")),
              settings_files::PathKind::Other);
    EXPECT_EQ(settings_files::kindOf(utf8Of(folder / "none.ini")),
              settings_files::PathKind::Missing);

    std::ofstream(folder / "file", std::ios::binary) << "x";
    EXPECT_FALSE(settings_files::makeFolders(utf8Of(folder / "file")).empty())
        << "a file is in the way";
    EXPECT_EQ(settings_files::makeFolders(utf8Of(folder / "a" / "b")), "");
    EXPECT_TRUE(fs::is_directory(folder / "a" / "b"));
    // Bytes that are not UTF-8 name no file: refused, never turned into another name.
    EXPECT_FALSE(settings_files::replaceWhole(utf8Of(folder) + "\\bad\xFF.ini", "x").empty());
    EXPECT_FALSE(fs::exists(folder / "bad?.ini"));
}

}  // namespace
}  // namespace vx20
