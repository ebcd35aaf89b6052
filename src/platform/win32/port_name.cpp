/*
 * Turns a user's port flag into a port name and a port name into a Windows device path.
 * `isComPrefix` matches "com" in any case followed by at least one more character.
 * `devicePathForPort` accepts a `\\.\` name as it stands, or a COM name that it rebuilds in the
 * `\\.\COMn` form.
 */
#include "platform/platform.h"

namespace vx20::platform {
namespace {

constexpr int highestComPort = 255;
constexpr const char* devicePrefix = R"(\\.\)";

bool isComPrefix(const std::string& name) {
    return name.size() > 3 && (name[0] == 'C' || name[0] == 'c') &&
           (name[1] == 'O' || name[1] == 'o') && (name[2] == 'M' || name[2] == 'm');
}

}  // namespace

std::string portNameForFlag(const std::string& flag) {
    if (isComPrefix(flag)) {
        return "COM" + flag.substr(3);
    }
    return flag;  // a device name (\\.\COM20) or nothing this system knows: open says which
}

const char* portNamesHint() {
    return R"(COM1..COM255 or a device name such as \\.\COM20)";
}

std::optional<std::string> devicePathForPort(const std::string& portName) {
    if (portName.rfind(devicePrefix, 0) == 0) {
        // The prefix alone is four characters, so a bare `\\.\` names no device.
        return portName.size() > 4 ? std::optional<std::string>(portName) : std::nullopt;
    }
    // A leading zero is refused. The size limit allows at most three digits, so `number` stays
    // below 1000 and cannot overflow.
    if (!isComPrefix(portName) || portName[3] == '0' || portName.size() > 6) {
        return std::nullopt;
    }
    int number = 0;
    for (std::size_t i = 3; i < portName.size(); ++i) {
        if (portName[i] < '0' || portName[i] > '9') {
            return std::nullopt;
        }
        number = number * 10 + (portName[i] - '0');
    }
    if (number < 1 || number > highestComPort) {
        return std::nullopt;
    }
    // For example, "com020" was refused above, "COM256" fails the range check, and "com20" becomes
    // `\\.\COM20`.
    return devicePrefix + std::string("COM") + std::to_string(number);
}

}  // namespace vx20::platform
