#pragma once
// What the desktop programs say about their settings file: why they cannot start, that a
// setting was not saved, and where the settings are kept (the About box). Shared by the Qt
// and the Windows front ends, so that both say the same.

#include <string>

#include "settings/settings.h"

namespace vx20::ui {

inline constexpr const char* settingsErrorCaption = "Error";

// Why the program cannot start with `load`; "" when it can (Loaded, Made). Every text
// names the file and, where the system gave one, its reason.
std::string startFailureText(const SettingsLoad& load);

// Setup's OK could not write `path`: nothing was saved, and the dialog stays open.
std::string setupNotSavedText(const std::string& path, const std::string& reason);

// The folder of a chosen file could not be kept as LastDir in `path`; the command goes on.
std::string lastDirNotSavedText(const std::string& path, const std::string& reason);

// The About box's text: the program's name and the settings file in use, cut into lines at
// its separators so that a long path stays inside the box.
std::string aboutText(const std::string& settingsPath);

}  // namespace vx20::ui
