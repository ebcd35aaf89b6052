#include "settings/settings.h"

namespace vx20 {

// Placeholders until the settings file code lands.
int Settings::loadSettings(const std::string& /*workingDirectory*/) { return 1; }
bool Settings::loadForCommandLine(const std::string& /*workingDirectory*/) { return false; }
std::string Settings::readText(const char* /*key*/, const char* defaultValue,
                               std::size_t /*longest*/) const {
    return defaultValue;
}
std::int32_t Settings::readInt(const char* /*key*/, std::int32_t defaultValue) const {
    return defaultValue;
}
void Settings::writeText(const char* /*key*/, const std::string& /*value*/) const {}
std::uint32_t Settings::packetLength() const { return packetLengthOverride.value_or(0); }

}  // namespace vx20
