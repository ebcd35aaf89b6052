// Where this user's settings live on Windows: the roaming application data folder, found
// through the known-folder calls; paths turned from the system's UTF-16 into UTF-8.
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <string>

#include "platform/platform.h"
#include "platform/win32/wide_text.h"

namespace vx20 {
namespace {

constexpr const char* programFolder = "vx20";

// A known folder's path, or "" when the system has none for this user.
std::string knownFolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    std::string result;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path)) && path != nullptr) {
        result = win32::narrow(path);
    }
    CoTaskMemFree(path);
    return result;
}

std::string withSeparator(std::string folder) {
    if (!folder.empty() && folder.back() != '\\') {
        folder += '\\';
    }
    return folder;
}

}  // namespace

SettingsPlaces platform::settingsPlaces() {
    SettingsPlaces places;
    places.separator = '\\';
    places.workingDirectory = platform::currentDirectory();
    const std::string appData = knownFolder(FOLDERID_RoamingAppData);
    if (!appData.empty()) {
        places.userFolder = withSeparator(appData) + programFolder;
    } else {
        places.whyNoUserFolder = "Windows names no application data folder for this user";
    }
    std::string lastDir = knownFolder(FOLDERID_Documents);
    if (lastDir.empty()) {
        lastDir = knownFolder(FOLDERID_Profile);
    }
    if (lastDir.empty()) {
        lastDir = places.workingDirectory;
    }
    places.defaultLastDir = withSeparator(lastDir);
    return places;
}

}  // namespace vx20
