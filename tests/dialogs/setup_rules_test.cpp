// What Setup takes from its port and packet-length fields, and what it refuses, in both
// desktop programs: the Qt program's list of COM ports and devices, whose typed names are
// device paths; the Windows program's list of port names, whose typed names are whatever
// the system opens.

#include "dialogs/setup_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "format/frame.h"
#include "settings/settings.h"

using namespace vx20::ui;

namespace {

// One typed value for the Setup port field and the value Setup must store for it.
struct PortCase {
    const char* name;
    const char* typed;
    // An index into the list; the rows show it counts only while the typed text still matches that
    // entry, as typed "com2" with entry 2 (COM3) selected gives COM2.
    std::optional<std::size_t> selected;  // the list's selected entry
    std::optional<std::string> stored;    // none: refused
};

// The Qt program's list: COM1 .. COM12 as themselves, then the devices by label and path.
std::vector<PortEntry> deviceList() {
    std::vector<PortEntry> entries;
    for (int number = 1; number <= 12; ++number) {
        const std::string name = "COM" + std::to_string(number);
        entries.push_back({name, name});
    }
    entries.push_back({"usb-FTDI_FT232R-if00-port0 (ttyUSB0)",
                       "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0"});      // 12
    entries.push_back({"/dev/ttyACM0", "/dev/ttyACM0"});                      // 13
    entries.push_back({"usb-Box-port0", "/dev/serial/by-id/usb-Box-port0"});  // 14
    // Entries 14 and 15 differ only in letter case, so a case-blind match of typed text finds 14
    // first.
    entries.push_back({"usb-box-port0", "/dev/serial/by-id/usb-box-port0"});  // 15
    return entries;
}

}  // namespace

// In device-path mode, typed text is trimmed and matched to a label without regard to case, and
// the entry's path is stored. Text that is a path is stored exactly as typed, even with a leading
// blank. Anything else outside the list is refused: COM13, a bare ttyUSB0, LPT1, a Windows device
// name.
TEST(SetupPortField, QtProgramTakesListedPortsAndDevicePaths) {
    const std::vector<PortCase> cases = {
        {"the selected entry", "COM3", 2, "COM3"},
        {"a selected device stands for its path", "usb-FTDI_FT232R-if00-port0 (ttyUSB0)", 12,
         "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0"},
        // Two labels alike but for letter case: the selection tells them apart, typing
        // finds the first.
        {"the selected one of two alike", "usb-box-port0", 15, "/dev/serial/by-id/usb-box-port0"},
        {"typed, the first of two alike", "usb-box-port0", std::nullopt,
         "/dev/serial/by-id/usb-Box-port0"},
        {"a selection the field no longer shows", "com2", 2, "COM2"},
        {"an entry typed in another case", "com12", std::nullopt, "COM12"},
        {"blanks around an entry", "  COM2 ", std::nullopt, "COM2"},
        {"a device label typed", "USB-FTDI_FT232R-if00-port0 (ttyusb0)", std::nullopt,
         "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0"},
        {"a listed device path", "/dev/ttyACM0", std::nullopt, "/dev/ttyACM0"},
        {"a device path not listed", "/dev/ttyUSB3", std::nullopt, "/dev/ttyUSB3"},
        {"a path with a blank in it", "/tmp/box pty", std::nullopt, "/tmp/box pty"},
        {"a path is kept as it stands", " /tmp/box.tty", std::nullopt, " /tmp/box.tty"},
        {"empty: the stored port stays", "", std::nullopt, "COM7"},
        {"blanks only: the stored port stays", " \t ", std::nullopt, "COM7"},
        {"a COM port past the list", "COM13", std::nullopt, std::nullopt},
        {"a device without its folder", "ttyUSB0", std::nullopt, std::nullopt},
        {"a word", "LPT1", std::nullopt, std::nullopt},
        {"a Windows device name", R"(\\.\COM20)", std::nullopt, std::nullopt},
    };
    const std::vector<PortEntry> entries = deviceList();
    for (const PortCase& c : cases) {
        SCOPED_TRACE(c.name);
        // "COM7" is the port stored now; it comes back unchanged for empty or blank-only text.
        EXPECT_EQ(portSettingFor({c.typed, c.selected}, entries, "COM7", TypedPort::DevicePath),
                  c.stored);
    }
}

#ifdef _WIN32
// The Windows program's names are the system's own: they hold only under Windows.
namespace {

// COM15 and COM150 are listed past COM12 so the cases can reach ports beyond the usual twelve.
std::vector<PortEntry> namedList() {
    std::vector<PortEntry> entries;
    for (const char* name : {"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9",
                             "COM10", "COM11", "COM12", "COM15", "COM150"}) {
        entries.push_back(systemPortEntry(name));
    }
    return entries;
}

}  // namespace

TEST(SetupPortField, WindowsProgramTakesPortsTheSystemOpens) {
    const std::vector<PortCase> cases = {
        {"an entry", "COM3", std::nullopt, "COM3"},
        {"an entry in another case", "com12", std::nullopt, "COM12"},
        {"blanks around an entry", "  COM2 ", std::nullopt, "COM2"},
        {"a COM port not in the list", "com40", std::nullopt, "COM40"},
        {"a listed COM port too long to be read back", "COM150", std::nullopt, R"(\\.\COM150)"},
        {"a typed COM port too long to be read back", "com255", std::nullopt, R"(\\.\COM255)"},
        {"a device name, kept as typed", R"(\\.\CNCA0)", std::nullopt, R"(\\.\CNCA0)"},
        {"empty: the stored port stays", "", std::nullopt, "COM7"},
        {"blanks only: the stored port stays", "   ", std::nullopt, "COM7"},
        {"a word", "modem", std::nullopt, std::nullopt},
        {"COM without a number", "COM", std::nullopt, std::nullopt},
        {"COM0", "COM0", std::nullopt, std::nullopt},
        {"a leading zero", "COM01", std::nullopt, std::nullopt},
        {"past the last COM port", "COM256", std::nullopt, std::nullopt},
        {"a POSIX path", "/dev/ttyUSB0", std::nullopt, std::nullopt},
        {"the device prefix alone", R"(\\.\)", std::nullopt, std::nullopt},
        {"LPT1", "LPT1", std::nullopt, std::nullopt},
    };
    const std::vector<PortEntry> entries = namedList();
    for (const PortCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(portSettingFor({c.typed, c.selected}, entries, "COM7", TypedPort::SystemName),
                  c.stored);
    }
}

// Whatever Setup stores is read back from config.ini as the same port.
TEST(SetupPortField, WindowsValuesSurviveTheSettingsCut) {
    // COM99 and COM100 sit on either side of the two-to-three-digit step seen above.
    const std::vector<PortEntry> entries = namedList();
    for (const char* typed : {"COM1", "com12", "COM99", "COM100", "COM255", R"(\\.\COM20)"}) {
        SCOPED_TRACE(typed);
        const std::optional<std::string> stored =
            portSettingFor({typed, std::nullopt}, entries, "COM1", TypedPort::SystemName);
        // ASSERT rather than EXPECT, since the next line dereferences the value.
        ASSERT_TRUE(stored.has_value());
        // Each stored value must come back unchanged from the cut applied when config.ini is read.
        EXPECT_EQ(vx20::portValueKept(*stored), *stored);
    }
}
#endif

// Only spaces and tabs count as blank; text with a blank before COM1 is not blank.
TEST(SetupPortField, OnlyBlanksLeaveTheStoredPort) {
    for (const auto& [text, blank] : std::vector<std::pair<const char*, bool>>{
             {"", true}, {"  \t", true}, {" COM1", false}, {"/", false}}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(isBlankField(text), blank);
    }
}

// Packet length is taken as decimal digits with blanks around them allowed and leading zeros
// ignored ("0007" gives 7), from 1 up to maxPacketLength. Zero, signs, hex, letters, blanks alone
// and "99999" are refused.
TEST(SetupPacketLengthField, TakesOneToTheLongestPacket) {
    // The upper bound and the first value past it come from maxPacketLength, so these rows follow
    // that constant.
    const std::string longest = std::to_string(vx20::maxPacketLength);
    const std::string pastLongest = std::to_string(vx20::maxPacketLength + 1);
    const std::vector<std::pair<std::string, std::optional<unsigned>>> cases = {
        {"1", 1u},
        {"2048", 2048u},
        {" 512 ", 512u},
        {"0007", 7u},
        {longest, static_cast<unsigned>(vx20::maxPacketLength)},
        {pastLongest, std::nullopt},
        {"0", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"-5", std::nullopt},
        {"-1", std::nullopt},
        {"12a", std::nullopt},
        {"abc", std::nullopt},
        {"0x10", std::nullopt},
        {"99999", std::nullopt},
        {"Err", std::nullopt},
    };
    for (const auto& [typed, length] : cases) {
        SCOPED_TRACE("\"" + typed + "\"");
        EXPECT_EQ(packetLengthFor(typed), length);
    }
}

// The texts are compared in full; the packet-length text includes maxPacketLength.
TEST(SetupRefusals, SayWhatIsTaken) {
    EXPECT_EQ(portRefusal(TypedPort::DevicePath),
              "The serial port must be one of COM1 to COM12, or the path of a serial device "
              "such as /dev/ttyUSB0.");
    EXPECT_EQ(portRefusal(TypedPort::SystemName),
              R"(The serial port must be a COM port such as COM1 to COM12, or a device name )"
              R"(such as \\.\COM20.)");
    EXPECT_EQ(packetLengthRefusal(), "The packet length must be a number of bytes from 1 to " +
                                         std::to_string(vx20::maxPacketLength) + ".");
}
