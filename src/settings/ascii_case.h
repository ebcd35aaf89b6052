#pragma once
// Names compared as config.ini's sections and keys and the system's port names are: the
// letters A to Z without their case, every other byte as it is (a UTF-8 letter is never
// folded, so that no two different names can meet).

#include <cstddef>
#include <string_view>

namespace vx20 {

constexpr char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace vx20
