// Where this user's settings live on a POSIX system: $XDG_CONFIG_HOME/vx20 when that is an
// absolute path, else ~/.config/vx20; the file dialogs of a new settings file open in the
// home folder.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/platform.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"

namespace vx20 {
namespace {

using test::ScopedEnvironment;

TEST(SettingsPlaces, FollowTheXdgRule) {
    struct Case {
        const char* name;
        const char* home;
        const char* configHome;  // null: not set
        const char* userFolder;
        const char* lastDir;
    };
    const Case cases[] = {
        {"XDG_CONFIG_HOME unset", "/home/ann", nullptr, "/home/ann/.config/vx20", "/home/ann/"},
        {"XDG_CONFIG_HOME set", "/home/ann", "/srv/conf", "/srv/conf/vx20", "/home/ann/"},
        {"a relative XDG_CONFIG_HOME is passed over", "/home/ann", "conf", "/home/ann/.config/vx20",
         "/home/ann/"},
        {"an empty XDG_CONFIG_HOME is passed over", "/home/ann", "", "/home/ann/.config/vx20",
         "/home/ann/"},
        {"slashes at the ends", "/home/ann/", "/srv/conf/", "/srv/conf/vx20", "/home/ann/"},
        {"home is the root", "/", nullptr, "/.config/vx20", "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnvironment home("HOME", c.home);
        ScopedEnvironment configHome("XDG_CONFIG_HOME", c.configHome);
        const SettingsPlaces places = platform::settingsPlaces();
        EXPECT_EQ(places.userFolder, c.userFolder);
        EXPECT_EQ(places.defaultLastDir, c.lastDir);
        EXPECT_EQ(places.separator, '/');
        EXPECT_EQ(places.whyNoUserFolder, "");
    }
}

TEST(SettingsPlaces, WorkingDirectoryIsTheCurrentOne) {
    test::TempDir dir;
    test::ScopedWorkingDirectory here(dir.path());
    EXPECT_EQ(platform::settingsPlaces().workingDirectory,
              std::filesystem::canonical(dir.path()).string());
}

}  // namespace
}  // namespace vx20
