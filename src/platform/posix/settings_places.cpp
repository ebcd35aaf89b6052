// Where this user's settings live on a POSIX system: the XDG base directory rule.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/platform.h"

namespace vx20 {
namespace {

constexpr const char* programFolder = "vx20";

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// $HOME, else the home folder the user database gives; "" when neither names one.
std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') {
        return withoutTrailingSlashes(home);
    }
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && *found->pw_dir != '\0') {
        return withoutTrailingSlashes(found->pw_dir);
    }
    return {};
}

}  // namespace

SettingsPlaces platform::settingsPlaces() {
    SettingsPlaces places;
    places.separator = '/';
    std::error_code error;
    places.workingDirectory = std::filesystem::current_path(error).string();
    const std::string home = homeFolder();
    // A relative XDG_CONFIG_HOME is not valid and is passed over, as the rule says.
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    if (configHome != nullptr && configHome[0] == '/') {
        places.userFolder = withoutTrailingSlashes(configHome) + "/" + programFolder;
    } else if (!home.empty()) {
        places.userFolder = (home == "/" ? "" : home) + "/.config/" + programFolder;
    } else {
        places.whyNoUserFolder = "neither XDG_CONFIG_HOME nor HOME is set";
    }
    const std::string lastDirBase = home.empty() ? places.workingDirectory : home;
    places.defaultLastDir = lastDirBase == "/" ? "/" : lastDirBase + "/";
    return places;
}

}  // namespace vx20
