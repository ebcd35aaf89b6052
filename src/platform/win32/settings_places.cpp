// Where this user's settings live on Windows: the roaming application data folder, found
// through the known-folder calls; paths turned from the system's UTF-16 into UTF-8.
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <string>

#include "platform/platform.h"
#include "platform/win32/utf16.h"

namespace vx20 {
namespace {

constexpr const char* programFolder = "vx20";

// A known folder's path, or "" when the system has none for this user.
std::string knownFolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    std::string result;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path)) && path != nullptr) {
        result = platform::utf8From(path);
    }
    CoTaskMemFree(path);
    return result;
}

std::string workingDirectory() {
    const DWORD size = GetCurrentDirectoryW(0, nullptr);
    if (size == 0) {
        return {};
    }
    std::wstring path(size, L'\0');
    const DWORD length = GetCurrentDirectoryW(size, path.data());
    path.resize(length < size ? length : 0);
    return platform::utf8From(path);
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
    places.workingDirectory = workingDirectory();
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
