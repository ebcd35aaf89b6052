// The INI reader and writer on any config.ini text: reads of a few keys, a change of one
// key in memory and in the file, each read back; and the settings loaded from the file.
//
// Input: a key byte, a section byte, a longest-length byte, then the file's text up to
// the first 0 byte and, after it, the value to write.

#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "settings/ini_file.h"
#include "support/temp_dir.h"

using namespace vx20;
using namespace vx20::fuzz;

namespace {

// Names the settings use, in other spellings, and names a write must refuse.
constexpr std::array<std::string_view, 12> keys = {
    "LastDir", "Port", "BAUD_RATE", "PacketLength", "SPEED", "lastdir",
    " Port ",  "a b",  "",          "a=b",          "[x",    ";x"};
constexpr std::size_t usableKeys = 8;  // the first ones: a write takes them
constexpr std::array<std::string_view, 4> sections = {"OPTIONS", "options", " OPTIONS ", "x]"};
constexpr std::size_t usableSections = 3;

bool sameName(std::string_view a, std::string_view b) {
    auto trimmed = [](std::string_view s) {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
            s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
            s.remove_suffix(1);
        return s;
    };
    a = trimmed(a);
    b = trimmed(b);
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

const test::TempDir& scratch() {
    static const test::TempDir dir;
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    InputReader in(data, size);
    const std::uint8_t keyIndex = in.byte() % keys.size();
    const std::uint8_t sectionIndex = in.byte() % sections.size();
    const std::size_t longest = in.byte();
    std::size_t got = 0;
    const char* rest = reinterpret_cast<const char*>(in.rest(got));
    const std::string_view all(rest, got);
    const std::size_t split = all.find('\0');
    const std::string_view text = all.substr(0, split);
    const std::string_view value =
        split == std::string_view::npos ? std::string_view() : all.substr(split + 1);
    const std::string_view key = keys[keyIndex];
    const std::string_view section = sections[sectionIndex];
    const bool valueUsable = value.find_first_of("\r\n") == std::string_view::npos;
    const bool writable = keyIndex < usableKeys && sectionIndex < usableSections && valueUsable;

    // In memory: the key changed reads back as written, and no other key changes.
    const std::string changed = ini::withValue(text, section, key, value);
    if (writable) {
        expect(ini::findValue(changed, section, key) == std::string(value),
               "a value written in memory reads back the same");
        for (std::size_t other = 0; other < usableKeys; ++other) {
            if (!sameName(keys[other], key)) {
                expect(ini::findValue(changed, section, keys[other]) ==
                           ini::findValue(text, section, keys[other]),
                       "writing one key leaves the others as they were");
            }
        }
    }
    ini::parseDecimal(text);

    // In the file: the reads of the settings, then a write read back.
    const std::string path = scratch().write("config.ini", std::string(text));
    const std::string read = ini::readText(path, section, key, "default", longest);
    expect(read.size() <= longest, "a read text is cut to its longest length");
    ini::readInt(path, section, key, -1);
    Settings settings;
    settings.loadSettings(scratch().path().string());
    settings.packetLength();
    const bool written = ini::writeText(path, section, key, value).written;
    expect(written == writable, "a write takes exactly the keys, sections and values it can keep");
    if (written) {
        expect(ini::readText(path, section, key, "", std::string::npos) == value,
               "a value written to the file reads back the same");
    }
    return 0;
}
