/*
 * Turns the text of Setup's two fields into a Port value or a packet length, or into none for a
 * value to refuse, and holds the refusal texts. The FieldReading passed in decides trimming and
 * case matching. Whether a port name is one the system opens is left to the platform calls
 * devicePathForPort and portNameForFlag.
 */
#include "dialogs/setup_rules.h"

#include "format/frame.h"
#include "platform/platform.h"
#include "settings/ascii_case.h"
#include "settings/settings.h"

namespace vx20::ui {
namespace {

constexpr std::size_t longestLengthDigits = 4;  // the field takes four characters

// The value stored for a port name the system opens: COM names in capitals, and the
// device name where the COM name would be cut when read back.
std::optional<std::string> storedValueOf(const std::string& name) {
    // A name the system cannot open as a port yields none. Otherwise the canonical spelling is
    // kept ("com15" becomes "COM15"), unless config.ini would not read it back unchanged; then its
    // device path is stored, as \\.\COM100 for COM100.
    if (!platform::devicePathForPort(name)) {
        return std::nullopt;
    }
    const std::string canonical = platform::portNameForFlag(name);
    if (portValueKept(canonical) != canonical) {
        return platform::devicePathForPort(canonical);
    }
    return canonical;
}

}  // namespace

std::string trimmedOfBlanks(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

bool sameIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return equalIgnoringAsciiCase(a, b);
}

PortEntry systemPortEntry(const std::string& name) {
    return {name, storedValueOf(name).value_or(name)};
}

std::optional<std::string> portSettingFor(const PortField& field,
                                          const std::vector<PortEntry>& entries,
                                          const std::string& storedPort, TypedPort typed,
                                          const FieldReading& reading) {
    // The selection counts only while the field still shows that entry's text exactly; an edited
    // field or an index past the list's end falls through to matching by text.
    if (field.selected && *field.selected < entries.size() &&
        entries[*field.selected].text == field.text) {
        return entries[*field.selected].value;
    }
    const std::string text = reading.trimmed(field.text);
    if (text.empty()) {
        return storedPort;  // nothing chosen: the stored name stays
    }
    for (const PortEntry& entry : entries) {
        if (reading.sameIgnoringCase(entry.text, text)) {
            return entry.value;
        }
    }
    switch (typed) {
        case TypedPort::DevicePath:
            // As it stands, blanks and all: a path may hold them.
            if (field.text.find('/') != std::string_view::npos) {
                return std::string(field.text);
            }
            return std::nullopt;
        case TypedPort::SystemName:
            // Here the trimmed text is checked, so " com3 " that matched no entry is stored as
            // COM3 when the system opens it.
            return storedValueOf(text);
    }
    return std::nullopt;
}

bool isBlankField(std::string_view text, const FieldReading& reading) {
    return reading.trimmed(text).empty();
}

std::optional<unsigned> packetLengthFor(std::string_view text, const FieldReading& reading) {
    const std::string digits = reading.trimmed(text);
    // At most four characters after trimming, so the running value stays below 10000 and cannot
    // overflow. " 2048 " gives 2048, while "+12", "12a" and "10000" give none.
    if (digits.empty() || digits.size() > longestLengthDigits) {
        return std::nullopt;
    }
    unsigned length = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        length = length * 10 + static_cast<unsigned>(c - '0');
    }
    // Zero, such as "0" or "0000", is refused here, as is any value past maxPacketLength.
    if (length < 1 || length > maxPacketLength) {
        return std::nullopt;
    }
    return length;
}

std::string portRefusal(TypedPort typed) {
    switch (typed) {
        case TypedPort::DevicePath:
            return "The serial port must be one of COM1 to COM12, or the path of a serial "
                   "device such as /dev/ttyUSB0.";
        case TypedPort::SystemName:
            break;
    }
    return R"(The serial port must be a COM port such as COM1 to COM12, or a device name )"
           R"(such as \\.\COM20.)";
}

std::string packetLengthRefusal() {
    return "The packet length must be a number of bytes from 1 to " +
           std::to_string(maxPacketLength) + ".";
}

}  // namespace vx20::ui
