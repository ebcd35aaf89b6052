/*
 * Turns a Port setting or a command-line flag into a device path. Names holding "/" pass through
 * unchanged, and "COM1" to "COM12", in any letter case, map to /dev/ttyS0 to /dev/ttyS11.
 */
#include "platform/platform.h"

namespace vx20::platform {
namespace {

// COMn is /dev/ttyS(n-1): the serial ports the way the settings name them.
constexpr int highestComPort = 12;  // COM names the settings can hold ("COM12" is 5 chars)
constexpr const char* serialDevicePrefix = "/dev/ttyS";  // COMn is /dev/ttyS(n-1)

// This is true only for names longer than three characters, so callers may read name[3] once it
// holds.
bool isComPrefix(const std::string& name) {
    return name.size() > 3 && (name[0] == 'C' || name[0] == 'c') &&
           (name[1] == 'O' || name[1] == 'o') && (name[2] == 'M' || name[2] == 'm');
}

}  // namespace

std::string portNameForFlag(const std::string& flag) {
    if (flag.find('/') != std::string::npos) {
        return flag;
    }
    if (isComPrefix(flag)) {
        // "com3" becomes "COM3". The text after the prefix is kept as written and is checked only
        // by devicePathForPort.
        return "COM" + flag.substr(3);
    }
    return "/dev/" + flag;
}

const char* portNamesHint() {
    return "COM1..COM12 or a device such as /dev/ttyUSB0";
}

std::optional<std::string> devicePathForPort(const std::string& portName) {
    if (portName.find('/') != std::string::npos) {
        return portName;
    }
    // This refuses a leading zero ("COM03") and more than two digits, so the number below cannot
    // overflow. "COM13" gets past here and fails the range check.
    if (!isComPrefix(portName) || portName[3] == '0' || portName.size() > 5) {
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
    // For example, "COM12" gives 12 - 1 = 11 and so /dev/ttyS11.
    return serialDevicePrefix + std::to_string(number - 1);
}

}  // namespace vx20::platform
