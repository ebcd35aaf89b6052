#pragma once
// What Setup takes from its two fields, without any window: the port field and the packet
// length field are checked here for both desktop programs, so that a value the program
// cannot use never reaches config.ini, and both say the same about the packet length.
//
// The two programs differ in what a typed port name may be, and so in what they say when
// they refuse one (TypedPort). What counts as a blank around a field's text and as the
// same letter in another case is the toolkit's own (FieldReading): the Qt program reads
// its fields as Qt does, the Windows program by the defaults here.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx20::ui {

// What a typed port name that is no entry of the list may be.
enum class TypedPort {
    // A device path (a name holding "/"), stored exactly as typed: the Qt program, whose
    // list offers COM1 .. COM12 and this machine's serial devices.
    DevicePath,
    // Any name this system opens as a port: a COM port ("com15", stored "COM15"; a COM
    // name longer than five characters as its device name, \\.\COM100, which config.ini
    // keeps whole) or a device name (\\.\CNCA0). The Windows program.
    SystemName,
};

// One entry of the port list: the text it shows and the `Port` value it stands for.
struct PortEntry {
    std::string text;
    std::string value;
};

// The entry for a port the system lists by name (COM3, \\.\CNCA0): shown as it is,
// standing for the value that config.ini reads back as the same port.
PortEntry systemPortEntry(const std::string& name);

// How a field's text is read: which characters around it are blanks, and which texts are
// the same in another letter case. By default blanks and tabs, and the letters A to Z.
struct FieldReading {
    std::string (*trimmed)(std::string_view text);
    bool (*sameIgnoringCase)(std::string_view a, std::string_view b);
};
std::string trimmedOfBlanks(std::string_view text);
bool sameIgnoringAsciiCase(std::string_view a, std::string_view b);
inline constexpr FieldReading plainReading{trimmedOfBlanks, sameIgnoringAsciiCase};

// The port field as OK finds it: its text, and the entry the list has selected, which
// counts while the field shows that entry's text unchanged (the Qt program's list).
struct PortField {
    std::string_view text;
    std::optional<std::size_t> selected;
};

// The `Port` value for the port field: the selected entry's; else an entry whose text the
// field holds in any letter case (blanks around it allowed); an empty field keeps
// `storedPort`; else a typed name as `typed` allows; none for anything else.
std::optional<std::string> portSettingFor(const PortField& field,
                                          const std::vector<PortEntry>& entries,
                                          const std::string& storedPort, TypedPort typed,
                                          const FieldReading& reading = plainReading);

// Whether the field holds nothing but blanks (the stored port stays).
bool isBlankField(std::string_view text, const FieldReading& reading = plainReading);

// The packet length for the text of its field: decimal digits only, blanks around them
// allowed, from 1 to the longest packet the protocol frames; none otherwise.
std::optional<unsigned> packetLengthFor(std::string_view text,
                                        const FieldReading& reading = plainReading);

// Why a field was refused, as Setup says it; the port's text names what `typed` allows.
std::string portRefusal(TypedPort typed);
std::string packetLengthRefusal();

}  // namespace vx20::ui
