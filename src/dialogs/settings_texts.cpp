/*
 * Composes every text from fixed English words plus a path and the system's reason, joined with
 * newlines for a message box; only the About text reshapes the path, through brokenAtSeparators.
 */
#include "dialogs/settings_texts.h"

namespace vx20::ui {
namespace {

constexpr const char* failedToOpen = "Failed to open config.ini";
// The About box's text field holds lines of about this many characters.
constexpr std::size_t aboutLineLength = 36;

// `path` in lines of at most `longest` characters, each broken after a separator where
// one is near enough; a name longer than a line is cut where the line ends.
std::string brokenAtSeparators(const std::string& path, std::size_t longest) {
    std::string lines;
    std::size_t start = 0;
    // Cuts a line while more than `longest` characters remain, searching for a separator no
    // further than the line's last place, so the separator ends the line and no line exceeds
    // `longest`. With longest 10, "abc/defgh/ijklmno" finds the slash at 9, gives "abc/defgh/",
    // then the last 7 characters as they are.
    while (path.size() - start > longest) {
        const std::size_t separator = path.find_last_of("/\\", start + longest - 1);
        // A separator before `start` belongs to a line already cut, so then the cut falls at
        // exactly `longest` characters.
        const std::size_t end =
            separator != std::string::npos && separator >= start ? separator + 1 : start + longest;
        lines.append(path, start, end - start).append("\n");
        start = end;
    }
    return lines.append(path, start, std::string::npos);
}

}  // namespace

std::string startFailureText(const SettingsLoad& load) {
    switch (load.start) {
        case SettingsStart::Loaded:
        case SettingsStart::Made:
        case SettingsStart::NoFile:
            break;
        case SettingsStart::Unreadable:
            return std::string(failedToOpen) + "\n\n" + load.path + ":\n" + load.reason;
        case SettingsStart::NoLastDir:
            // An empty reason means the key was only missing; a reason means adding it failed as
            // well.
            if (load.reason.empty()) {
                return std::string(failedToOpen) + "\n\n" + load.path +
                       " holds no LastDir key, the folder the file dialogs open in.";
            }
            return std::string(failedToOpen) + "\n\n" + load.path +
                   " holds no LastDir key, and it cannot be added:\n" + load.reason;
        case SettingsStart::NotMade:
            return "The settings file " + load.path + " cannot be created:\n" + load.reason +
                   "\n\nThe program keeps its settings there, or in config.ini of the folder it "
                   "is started in.";
        case SettingsStart::NoPlace:
            return std::string(failedToOpen) + "\n\nThere is no " + load.path +
                   ", and no folder for this user's settings: " + load.reason + ".";
    }
    // Loaded, Made and NoFile all reach here and give the empty text.
    return {};
}

std::string setupNotSavedText(const std::string& path, const std::string& reason) {
    return "The settings were not saved: " + path + " cannot be written:\n" + reason;
}

std::string lastDirNotSavedText(const std::string& path, const std::string& reason) {
    return "The folder of this file cannot be kept for the next file dialog: " + path +
           " cannot be written:\n" + reason;
}

std::string aboutText(const std::string& settingsPath) {
    return "Receiver Configuration\nUploader/Downloader\n\nSettings are kept in\n" +
           brokenAtSeparators(settingsPath, aboutLineLength);
}

}  // namespace vx20::ui
