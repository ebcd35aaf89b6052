#pragma once
// Which device a `Port` setting names on this system.

#include <optional>
#include <string>

namespace vx20 {

// "COM1".."COM12" (letters in any case) name the first twelve serial ports, /dev/ttyS0 to
// /dev/ttyS11; a name holding "/" is a device path used as it stands (/dev/ttyUSB0, a
// pseudo-terminal). Anything else names no port.
std::optional<std::string> devicePathForPort(const std::string& portName);

}  // namespace vx20
