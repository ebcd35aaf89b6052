/*
 * Converts between UTF-8 and UTF-16 in two passes. The first call only measures the output and the
 * second fills a string of exactly that size. Empty input returns at once, before any call.
 */
#include "platform/win32/utf16.h"

#include <windows.h>

namespace vx20::platform {

std::wstring utf16From(std::string_view utf8) {
    if (utf8.empty()) {
        return {};
    }
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    // A size of 0 or less means the conversion failed, and an empty string is returned.
    std::wstring result(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0) {
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), result.data(),
                            size);
    }
    return result;
}

std::string utf8From(std::wstring_view utf16) {
    if (utf16.empty()) {
        return {};
    }
    const int size = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()),
                                         nullptr, 0, nullptr, nullptr);
    // As above, a failed measurement gives an empty string, not an error.
    std::string result(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) {
        WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), result.data(),
                            size, nullptr, nullptr);
    }
    return result;
}

}  // namespace vx20::platform
