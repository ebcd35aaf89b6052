#pragma once
// The settings of section OPTIONS of config.ini, and the in-memory values kept from it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vx20 {

inline constexpr const char* settingsSection = "OPTIONS";  // config.ini's one section

// A `Port` value as it is kept: cut to 5 characters ("COM12") unless it is a device path,
// which must stay whole to be opened: one holding "/" (POSIX) or starting with "\\.\"
// (Windows).
std::string portValueKept(std::string value);

struct Settings {
    // The working directory at load time followed by the separator and "config.ini";
    // fixed by loadSettings so that a later change of directory does not move the file.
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

    // Loads from `workingDirectory`/config.ini. Returns 0 when loaded, 1 when the file
    // counts as missing (absent, no LastDir, or LastDir beginning with "1").
    int loadSettings(const std::string& workingDirectory);

    // For the command line: like loadSettings, but a missing file or LastDir is fine and
    // every key takes its default. Returns true when config.ini exists.
    bool loadForCommandLine(const std::string& workingDirectory);

    // Section OPTIONS of settingsPath, read and written at each call.
    std::string readText(const char* key, const char* defaultValue, std::size_t longest) const;
    std::int32_t readInt(const char* key, std::int32_t defaultValue) const;
    void writeText(const char* key, const std::string& value) const;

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
