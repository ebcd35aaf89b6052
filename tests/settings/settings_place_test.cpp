// Which settings file the programs use, and what becomes of it at the first start: the
// working directory's config.ini when there is one, else the user's own, made with the
// defaults; every way this can fail comes back with the file and the system's reason.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "settings/settings.h"
#include "support/read_only_file.h"
#include "support/temp_dir.h"

namespace vx20 {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// A working folder and a home folder side by side; the user's settings folder in the home
// folder, not yet made.
struct Places {
    TempDir root;
    SettingsPlaces places;
    Places() {
        fs::create_directories(root.file("work"));
        fs::create_directories(root.file("home"));
        places.workingDirectory = root.file("work");
        places.userFolder = root.file("home/.config/vx20");
        places.defaultLastDir = root.file("home") + "/";
        places.separator = static_cast<char>(fs::path::preferred_separator);
    }
    std::string local() const {
        return (fs::path(places.workingDirectory) / "config.ini").string();
    }
    std::string own() const { return (fs::path(places.userFolder) / "config.ini").string(); }
    // Writes the user's own settings file, its folder made first.
    void writeOwn(const std::string& text) const {
        fs::create_directories(places.userFolder);
        root.write("home/.config/vx20/config.ini", text);
    }
    std::string defaults() const {
        return "[OPTIONS]\nLastDir=" + places.defaultLastDir + "\nPort=COM1\nPacketLength=2048\n";
    }
};

TEST(LocateSettingsFile, TheWorkingDirectoryFirstThenTheUsersOwn) {
    struct Case {
        const char* name;
        bool local;        // a config.ini in the working directory
        bool localFolder;  // ... that is a folder
        bool own;          // the user's own file is there
        bool userFolderKnown;
        SettingsOrigin origin;
        bool exists;
    };
    const Case cases[] = {
        {"a folder kept with its own settings", true, false, true, true,
         SettingsOrigin::WorkingDirectory, true},
        {"anything named config.ini there counts", false, true, true, true,
         SettingsOrigin::WorkingDirectory, true},
        {"elsewhere: the user's own", false, false, true, true, SettingsOrigin::UserFolder, true},
        {"first start: the user's own, to be made", false, false, false, true,
         SettingsOrigin::UserFolder, false},
        {"no user folder named", false, false, false, false, SettingsOrigin::Nowhere, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Places p;
        if (c.local) {
            p.root.write("work/config.ini", "[OPTIONS]\n");
        }
        if (c.localFolder) {
            fs::create_directories(p.local());
        }
        if (c.own) {
            p.writeOwn("[OPTIONS]\n");
        }
        if (!c.userFolderKnown) {
            p.places.userFolder.clear();
        }
        const SettingsFile file = locateSettingsFile(p.places);
        EXPECT_EQ(file.origin, c.origin);
        EXPECT_EQ(file.exists, c.exists);
        EXPECT_EQ(file.path, c.origin == SettingsOrigin::UserFolder ? p.own() : p.local());
        EXPECT_FALSE(fs::exists(p.places.userFolder) && !c.own) << "nothing is made";
    }
}

TEST(LoadForDesktop, FirstStartMakesTheUsersFileWithTheDefaults) {
    Places p;
    Settings settings;
    const SettingsLoad load = settings.loadForDesktop(p.places);
    EXPECT_EQ(load.start, SettingsStart::Made);
    EXPECT_EQ(load.path, p.own());
    EXPECT_EQ(settings.settingsPath, p.own());
    EXPECT_EQ(p.root.read("home/.config/vx20/config.ini"), p.defaults());
    EXPECT_EQ(settings.Port, "COM1");
    EXPECT_EQ(settings.BAUD_RATE, 115200);
    EXPECT_EQ(settings.packetLength(), 2048u);
    EXPECT_TRUE(fs::is_empty(p.places.workingDirectory));

    Settings again;
    EXPECT_EQ(again.loadForDesktop(p.places).start, SettingsStart::Loaded);
    EXPECT_EQ(p.root.read("home/.config/vx20/config.ini"), p.defaults());
}

// A working directory with its own config.ini behaves as it always did: its LastDir is
// needed, and the user's own file is neither read nor made.
TEST(LoadForDesktop, AFoldersOwnFileIsUsedAsItStands) {
    Places p;
    p.root.write("work/config.ini", "[OPTIONS]\nLastDir=/images/\nPort=COM5\n");
    Settings settings;
    EXPECT_EQ(settings.loadForDesktop(p.places).start, SettingsStart::Loaded);
    EXPECT_EQ(settings.settingsPath, p.local());
    EXPECT_EQ(settings.Port, "COM5");
    EXPECT_FALSE(fs::exists(p.places.userFolder));

    p.root.write("work/config.ini", "[OPTIONS]\nPort=COM5\n");
    const SettingsLoad load = settings.loadForDesktop(p.places);
    EXPECT_EQ(load.start, SettingsStart::NoLastDir);
    EXPECT_EQ(load.reason, "");
    EXPECT_EQ(p.root.read("work/config.ini"), "[OPTIONS]\nPort=COM5\n") << "left as it is";
}

// The user's own file written by hand without LastDir gets the home folder, as a new file
// would; the rest stays as the user wrote it.
TEST(LoadForDesktop, TheUsersFileWithoutLastDirIsCompleted) {
    Places p;
    p.writeOwn("[OPTIONS]\nPort=/dev/ttyUSB0\n");
    Settings settings;
    EXPECT_EQ(settings.loadForDesktop(p.places).start, SettingsStart::Loaded);
    EXPECT_EQ(settings.Port, "/dev/ttyUSB0");
    EXPECT_EQ(p.root.read("home/.config/vx20/config.ini"),
              "[OPTIONS]\nPort=/dev/ttyUSB0\nLastDir=" + p.places.defaultLastDir + "\n");
}

TEST(LoadForDesktop, EachFailureNamesTheFileAndTheReason) {
    {
        SCOPED_TRACE("the user's folder cannot be made: a file is in its way");
        Places p;
        p.root.write("home/.config", "");
        Settings settings;
        const SettingsLoad load = settings.loadForDesktop(p.places);
        EXPECT_EQ(load.start, SettingsStart::NotMade);
        EXPECT_EQ(load.path, p.own());
        EXPECT_NE(load.reason, "");
        EXPECT_NE(load.reason, "unknown error");
    }
    {
        SCOPED_TRACE("a config.ini that cannot be read");
        Places p;
        fs::create_directories(p.local());
        Settings settings;
        const SettingsLoad load = settings.loadForDesktop(p.places);
        EXPECT_EQ(load.start, SettingsStart::Unreadable);
        EXPECT_EQ(load.path, p.local());
        EXPECT_EQ(load.reason, std::generic_category().message(EISDIR));
    }
    {
        SCOPED_TRACE("no file here, and no user folder");
        Places p;
        p.places.userFolder.clear();
        p.places.whyNoUserFolder = "HOME is not set";
        Settings settings;
        const SettingsLoad load = settings.loadForDesktop(p.places);
        EXPECT_EQ(load.start, SettingsStart::NoPlace);
        EXPECT_EQ(load.path, p.local());
        EXPECT_EQ(load.reason, "HOME is not set");
    }
    {
        SCOPED_TRACE("the user's file lacks LastDir and cannot take it");
        Places p;
        p.writeOwn("[OPTIONS]\nPort=COM2\n");
        test::ReadOnlyFile readOnly(p.own());
        if (readOnly.done()) {
            Settings settings;
            const SettingsLoad load = settings.loadForDesktop(p.places);
            EXPECT_EQ(load.start, SettingsStart::NoLastDir);
            EXPECT_NE(load.reason, "");
        }
    }
}

// The command line reads the same file and makes the user's own when asked; a file it
// cannot make leaves the defaults, one it cannot read is told.
TEST(LoadForCommandLine, TheSameFileDefaultsWhereThereIsNone) {
    struct Case {
        const char* name;
        const char* own;  // the user's file, or null
        bool blocked;     // a file where the user's folder must go
        bool make;
        SettingsStart start;
        const char* port;
    };
    const Case cases[] = {
        {"the user's file is read", "[OPTIONS]\nPort=COM7\n", false, true, SettingsStart::Loaded,
         "COM7"},
        {"made when missing", nullptr, false, true, SettingsStart::Made, "COM1"},
        {"left alone when not asked to make it", nullptr, false, false, SettingsStart::NoFile,
         "COM1"},
        {"cannot be made: the defaults", nullptr, true, true, SettingsStart::NotMade, "COM1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Places p;
        if (c.own != nullptr) {
            p.writeOwn(c.own);
        }
        if (c.blocked) {
            p.root.write("home/.config", "");
        }
        Settings settings;
        const SettingsLoad load = settings.loadForCommandLine(p.places, c.make);
        EXPECT_EQ(load.start, c.start);
        EXPECT_EQ(load.path, p.own());
        EXPECT_EQ(settings.Port, c.port);
        EXPECT_EQ(settings.BAUD_RATE, 115200);
        EXPECT_EQ(fs::exists(p.own()), c.own != nullptr || c.start == SettingsStart::Made);
        EXPECT_EQ(load.reason.empty(), c.start != SettingsStart::NotMade);
    }
    Places p;
    fs::create_directories(p.local());
    Settings settings;
    const SettingsLoad load = settings.loadForCommandLine(p.places, true);
    EXPECT_EQ(load.start, SettingsStart::Unreadable);
    EXPECT_EQ(load.path, p.local());
}

}  // namespace
}  // namespace vx20
