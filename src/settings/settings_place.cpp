/*
 * Picks the settings file a program uses: config.ini in the working directory whenever anything is
 * there, otherwise the user folder's file, whether or not it exists yet.
 */
#include "settings/settings_place.h"

#include <utility>

#include "settings/settings_files.h"

namespace vx20 {
namespace {

// Adds the separator only when the folder lacks one: "/a" and "/a/" both give "/a/config.ini", and
// an empty folder gives "/config.ini".
std::string fileIn(const std::string& folder, char separator) {
    if (!folder.empty() && folder.back() == separator) {
        return folder + settingsFileName;
    }
    return folder + separator + settingsFileName;
}

}  // namespace

SettingsPlaces workingDirectoryOnly(std::string workingDirectory) {
    SettingsPlaces places;
    places.workingDirectory = std::move(workingDirectory);
    places.whyNoUserFolder = "none is used here";
    return places;
}

SettingsFile locateSettingsFile(const SettingsPlaces& places) {
    const std::string local = fileIn(places.workingDirectory, places.separator);
    if (settings_files::kindOf(local) != settings_files::PathKind::Missing) {
        return {local, SettingsOrigin::WorkingDirectory, true};
    }
    // With no user folder, as workingDirectoryOnly leaves it, the absent local path comes back as
    // Nowhere.
    if (places.userFolder.empty()) {
        return {local, SettingsOrigin::Nowhere, false};
    }
    const std::string own = fileIn(places.userFolder, places.separator);
    return {own, SettingsOrigin::UserFolder,
            settings_files::kindOf(own) != settings_files::PathKind::Missing};
}

}  // namespace vx20
