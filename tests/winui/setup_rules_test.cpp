// What Setup takes from its port and packet-length fields, and what it refuses.

#include "winui/setup_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "format/frame.h"
#include "settings/settings.h"

using namespace vx20::winui;

namespace {

// The offered list leaves out COM40 yet includes COM150, so the cases below show that typed COM
// ports are judged on their own and not by whether they appear in the list.
const std::vector<std::string> offered = {"COM1",  "COM2",  "COM3",  "COM4",  "COM5",
                                          "COM6",  "COM7",  "COM8",  "COM9",  "COM10",
                                          "COM11", "COM12", "COM15", "COM150"};

// Each case gives a label for the failure trace, the text as typed, and the value Setup should
// store, with nullopt meaning the entry is refused.
struct PortCase {
    const char* name;
    const char* typed;
    std::optional<std::string> stored;  // none: refused
};

}  // namespace

TEST(SetupPortField, TakesPortsAndRefusesTheRest) {
    const std::vector<PortCase> cases = {
        {"an entry", "COM3", "COM3"},
        {"an entry in another case", "com12", "COM12"},
        {"blanks around an entry", "  COM2 ", "COM2"},
        {"a COM port not in the list", "com40", "COM40"},
        {"a listed COM port too long to be read back", "COM150", R"(\\.\COM150)"},
        {"a typed COM port too long to be read back", "com255", R"(\\.\COM255)"},
        {"a device name, kept as typed", R"(\\.\CNCA0)", R"(\\.\CNCA0)"},
        {"empty: the stored port stays", "", "COM7"},
        {"blanks only: the stored port stays", "   ", "COM7"},
        {"a word", "modem", std::nullopt},
        {"COM without a number", "COM", std::nullopt},
        {"COM0", "COM0", std::nullopt},
        {"a leading zero", "COM01", std::nullopt},
        {"past the last COM port", "COM256", std::nullopt},
        {"a POSIX path", "/dev/ttyUSB0", std::nullopt},
        {"the device prefix alone", R"(\\.\)", std::nullopt},
        {"LPT1", "LPT1", std::nullopt},
    };
    for (const PortCase& c : cases) {
        SCOPED_TRACE(c.name);
        // "COM7" plays the currently stored port, which is what comes back for empty or blank-only
        // input.
        EXPECT_EQ(portSettingFor(c.typed, offered, "COM7"), c.stored);
    }
}

// Whatever Setup stores is read back from config.ini as the same port.
TEST(SetupPortField, StoredValuesSurviveTheSettingsCut) {
    for (const char* typed : {"COM1", "com12", "COM99", "COM100", "COM255", R"(\\.\COM20)"}) {
        SCOPED_TRACE(typed);
        const std::optional<std::string> stored = portSettingFor(typed, offered, "COM1");
        // ASSERT_TRUE returns from the whole test, so a refusal here leaves the remaining typed
        // values unchecked.
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(vx20::portValueKept(*stored), *stored);
    }
}

TEST(SetupPacketLengthField, TakesOneToTheLongestPacket) {
    // Both boundary strings come from maxPacketLength, so the test keeps up if that limit changes.
    const std::string longest = std::to_string(vx20::maxPacketLength);
    const std::string pastLongest = std::to_string(vx20::maxPacketLength + 1);
    const std::vector<std::pair<std::string, std::optional<unsigned>>> cases = {
        {"1", 1u},
        {"2048", 2048u},
        {" 512 ", 512u},
        {longest, static_cast<unsigned>(vx20::maxPacketLength)},
        {pastLongest, std::nullopt},
        {"0", std::nullopt},
        {"", std::nullopt},
        {"-5", std::nullopt},
        {"12a", std::nullopt},
        {"0x10", std::nullopt},
        {"99999", std::nullopt},
        {"Err", std::nullopt},
    };
    for (const auto& [typed, length] : cases) {
        // The quotes make empty and padded entries visible in the trace.
        SCOPED_TRACE("\"" + typed + "\"");
        EXPECT_EQ(packetLengthFor(typed), length);
    }
}

TEST(SetupRefusals, SayWhatIsTaken) {
    // The port message is only searched for the range it names, while the packet-length message
    // must match word for word.
    EXPECT_NE(portRefusal().find("COM1 to COM12"), std::string::npos);
    EXPECT_EQ(packetLengthRefusal(), "The packet length must be a number of bytes from 1 to " +
                                         std::to_string(vx20::maxPacketLength) + ".");
}
