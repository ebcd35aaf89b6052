/*
 * Turns the text of Setup's port and packet-length fields into values to store, or nothing when a
 * field is refused. Both fields are first trimmed of blanks and tabs. A port is matched against
 * the offered entries ignoring ASCII case, then mapped through the platform's port lookups. A
 * length is read as at most four decimal digits, and the refusal texts give the reason shown when
 * a check fails.
 */
#include "winui/setup_rules.h"

#include "format/frame.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace vx20::winui {
namespace {

constexpr std::size_t longestLengthDigits = 4;  // the field takes four characters

std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Only A to Z are folded; other bytes, UTF-8 ones included, must match exactly.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// The value stored for a port name the system opens: COM names in capitals, and the
// device name where the COM name would be cut when read back.
std::optional<std::string> storedValueOf(const std::string& name) {
    if (!platform::devicePathForPort(name)) {
        return std::nullopt;
    }
    const std::string canonical = platform::portNameForFlag(name);
    // When keeping the canonical name would change it, its device path is stored instead.
    if (portValueKept(canonical) != canonical) {
        return platform::devicePathForPort(canonical);
    }
    return canonical;
}

}  // namespace

std::optional<std::string> portSettingFor(std::string_view typed,
                                          const std::vector<std::string>& entries,
                                          const std::string& storedPort) {
    const std::string_view text = trimmed(typed);
    if (text.empty()) {
        return storedPort;
    }
    for (const std::string& entry : entries) {
        if (sameIgnoringCase(entry, text)) {
            if (auto value = storedValueOf(entry)) {
                return value;
            }
            // An offered entry the system cannot map is still taken as it was listed.
            return entry;
        }
    }
    return storedValueOf(std::string(text));
}

std::optional<unsigned> packetLengthFor(std::string_view typed) {
    const std::string_view text = trimmed(typed);
    // At most four digits keeps the value within 9999, so the loop below cannot overflow.
    if (text.empty() || text.size() > longestLengthDigits) {
        return std::nullopt;
    }
    unsigned length = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        // For " 512 ", trimmed to "512", length goes 5, then 51, then 512.
        length = length * 10 + static_cast<unsigned>(c - '0');
    }
    if (length < 1 || length > maxPacketLength) {
        return std::nullopt;
    }
    return length;
}

std::string portRefusal() {
    return R"(The serial port must be a COM port such as COM1 to COM12, or a device name )"
           R"(such as \\.\COM20.)";
}

std::string packetLengthRefusal() {
    return "The packet length must be a number of bytes from 1 to " +
           std::to_string(maxPacketLength) + ".";
}

}  // namespace vx20::winui
