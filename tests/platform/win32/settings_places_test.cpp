// Where this user's settings live on Windows: %APPDATA%\vx20, found through the known
// folders; the file dialogs of a new settings file open in Documents.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/platform.h"
#include "support/temp_dir.h"

namespace vx20 {
namespace {

TEST(SettingsPlaces, TheRoamingApplicationDataFolder) {
    const SettingsPlaces places = platform::settingsPlaces();
    const char* appData = std::getenv("APPDATA");
    ASSERT_NE(appData, nullptr) << "every Windows session names APPDATA";
    EXPECT_EQ(places.userFolder, std::string(appData) + "\\vx20");
    EXPECT_EQ(places.separator, '\\');
    ASSERT_FALSE(places.defaultLastDir.empty());
    EXPECT_EQ(places.defaultLastDir.back(), '\\');
    EXPECT_TRUE(std::filesystem::is_directory(places.defaultLastDir)) << places.defaultLastDir;
}

TEST(SettingsPlaces, WorkingDirectoryIsTheCurrentOne) {
    test::TempDir dir;
    test::ScopedWorkingDirectory here(dir.path());
    EXPECT_EQ(std::filesystem::path(platform::settingsPlaces().workingDirectory),
              std::filesystem::current_path());
}

}  // namespace
}  // namespace vx20
