#pragma once
// Which settings file a program uses. The working directory's config.ini when there is one,
// so that a folder kept with settings of its own still works; otherwise this user's own
// settings file, which the desktop programs and the transfers make with the defaults the
// first time. The system tells where those places are (SettingsPlaces); the choice itself
// is the same on every system.

#include <string>

namespace vx20 {

inline constexpr const char* settingsFileName = "config.ini";

// Where settings may live, as the system names the places.
struct SettingsPlaces {
    std::string workingDirectory;  // absolute
    // This user's own settings folder ($XDG_CONFIG_HOME/vx20 or ~/.config/vx20; %APPDATA%\vx20),
    // made when it is missing. Empty when the system names none; `whyNoUserFolder` then
    // says why.
    std::string userFolder;
    std::string whyNoUserFolder;
    // Where a new settings file's file dialogs open: the home folder (Documents on Windows),
    // with its trailing separator.
    std::string defaultLastDir;
    char separator = '/';
};

// The places of a program that keeps to the working directory's config.ini: no user folder.
SettingsPlaces workingDirectoryOnly(std::string workingDirectory);

enum class SettingsOrigin {
    WorkingDirectory,  // config.ini of the working directory
    UserFolder,        // the user's own settings file
    Nowhere,           // neither: no file in the working directory, and no user folder
};

struct SettingsFile {
    std::string path;  // Nowhere: the working directory's config.ini, which is not there
    SettingsOrigin origin = SettingsOrigin::Nowhere;
    bool exists = false;  // something is at `path` (perhaps not a readable file)
};

// The file in use. Anything at the working directory's config.ini counts, a folder or an
// unreadable file too, so that it is told about rather than passed over. Nothing is made.
SettingsFile locateSettingsFile(const SettingsPlaces& places);

}  // namespace vx20
