#pragma once
// Which device a `Port` setting names on this system.

#include <optional>
#include <string>

namespace vx20::platform {

// "COM1".."COM255" (letters in any case, no leading zero) name the device \\.\COMn, the
// form that reaches COM10 and above too. A name that already begins with \\.\ is used as
// it stands. Anything else names no port.
std::optional<std::string> devicePathForPort(const std::string& portName);

}  // namespace vx20::platform
