#pragma once
// What Setup takes from its two fields, without any window: a typed port name and a
// typed packet length are checked here, so that a value the program cannot use never
// reaches config.ini.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx20::winui {

// The `Port` value for the text of the port field: an entry of `entries` in any letter
// case, any COM port ("com15"), or a device name (\\.\...); none for anything else. An
// empty field keeps `storedPort`. A COM name longer than five characters is stored as
// its device name (\\.\COM100), which config.ini keeps whole, so that it cannot be read
// back as another port.
std::optional<std::string> portSettingFor(std::string_view typed,
                                          const std::vector<std::string>& entries,
                                          const std::string& storedPort);

// The packet length for the text of its field: decimal digits only, blanks around them
// allowed, from 1 to the longest packet the protocol frames; none otherwise.
std::optional<unsigned> packetLengthFor(std::string_view typed);

// Why a field was refused, as Setup says it.
std::string portRefusal();
std::string packetLengthRefusal();

}  // namespace vx20::winui
