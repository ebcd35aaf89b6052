#pragma once
// Text at the Windows boundary: the programs hold UTF-8, the wide (W) calls take UTF-16.
// Converted here, once, on the way in and out.

#include <string>
#include <string_view>

namespace vx20::platform {

std::wstring utf16From(std::string_view utf8);
std::string utf8From(std::wstring_view utf16);

}  // namespace vx20::platform
