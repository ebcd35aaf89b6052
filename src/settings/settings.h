#pragma once
// The settings of section OPTIONS of config.ini, and the in-memory values kept from it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "settings/ini_file.h"
#include "settings/settings_place.h"

namespace vx20 {

inline constexpr const char* settingsSection = "OPTIONS";  // config.ini's one section

// What a new settings file holds besides LastDir, and what the command line takes when no
// file names a value.
inline constexpr const char* defaultPort = "COM1";
inline constexpr std::uint32_t defaultPacketLength = 2048;

// What loading the settings came to.
enum class SettingsStart {
    Loaded,      // read from the file that was there
    Made,        // the user's own file was missing: made with the defaults, then read
    NoFile,      // (command line) no file, and none made: the defaults hold
    Unreadable,  // the file is there but cannot be read (`reason`)
    NoLastDir,   // the file holds no usable LastDir; for the user's own file, `reason` says
                 // why it could not be added
    NotMade,     // the user's settings folder or file could not be made (`reason`)
    NoPlace,     // no config.ini in the working directory, and no user folder (`reason`)
};

struct SettingsLoad {
    SettingsStart start = SettingsStart::Loaded;
    std::string path;  // the file in use, or the one that could not be read or made
    std::string reason;
};

// A `Port` value as it is kept: cut to 5 characters ("COM12") unless it is a device path,
// which must stay whole to be opened: one holding "/" (POSIX) or starting with "\\.\"
// (Windows).
std::string portValueKept(std::string value);

struct Settings {
    // The settings file in use, an absolute path fixed at load (the working directory's
    // config.ini, or the user's own), so that a later change of directory does not move it.
    std::string settingsPath;

    // In-memory values, read once at load. `Port` is as portValueKept leaves it.
    std::string Port;
    std::int32_t BAUD_RATE = 0;
    std::int32_t SPEED = 0;
    char DFA = '\0';
    std::int32_t DFA_PACKAGE_NUMBER = 0;
    std::int32_t PACKAGE_NUMBER = 0;

    // Set by the command line (--packet-length, or its default when config.ini has no
    // PacketLength); when set, packetLength() returns it instead of reading the file.
    std::optional<std::uint32_t> packetLengthOverride;

    // For the desktop programs: the file that locateSettingsFile chooses in `places`. The
    // user's own file is made when it is missing (LastDir `places.defaultLastDir`, Port
    // COM1, PacketLength 2048), and given a LastDir when it has none. The program can run
    // when the result is Loaded or Made; every other result says what to tell the user.
    SettingsLoad loadForDesktop(const SettingsPlaces& places);

    // For the command line: the same file, where a missing LastDir is fine and a missing
    // key takes its default. The user's own file is made when it is missing and
    // `makeUserFile` is set; when it cannot be made, or no file is there, the defaults hold.
    SettingsLoad loadForCommandLine(const SettingsPlaces& places, bool makeUserFile);

    // Loads from `workingDirectory`/config.ini. Returns 0 when loaded, 1 when the file
    // counts as missing (absent, no LastDir, or LastDir beginning with "1").
    int loadSettings(const std::string& workingDirectory);

    // Like loadSettings, but a missing file or LastDir is fine and every key takes its
    // default. Returns true when config.ini exists.
    bool loadForCommandLine(const std::string& workingDirectory);

    // Section OPTIONS of settingsPath, read and written at each call. A write tells what
    // became of it: a front end says so when it failed, naming settingsPath.
    std::string readText(const char* key, const char* defaultValue, std::size_t longest) const;
    std::int32_t readInt(const char* key, std::int32_t defaultValue) const;
    [[nodiscard]] ini::WriteStatus writeText(const char* key, const std::string& value) const;
    [[nodiscard]] ini::WriteStatus writeValues(const std::vector<ini::KeyValue>& values) const;

    // Reads a small file whole into `buffer` without allocating: the byte count, or -1 when
    // it cannot be read or does not fit. A platform sets it; packetLength() then re-reads
    // config.ini through it at each call and parses it again only when its bytes changed,
    // so that the reads during a transfer allocate nothing.
    using WholeFileReader = long (*)(const char* path, char* buffer, std::size_t size);
    WholeFileReader wholeFileReader = nullptr;

    // PacketLength as the packet receiver reads it: the override, else the file's value
    // as an unsigned integer, 0 when absent.
    std::uint32_t packetLength() const;

  private:
    struct PacketLengthCache;
    // The bytes of config.ini last parsed for PacketLength, and the value they gave.
    mutable std::shared_ptr<PacketLengthCache> packetLengthCache_;
};

}  // namespace vx20
