#include "settings/settings.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "settings/ini_file.h"
#include "settings/settings_files.h"

namespace vx20 {
namespace {

constexpr std::size_t wholeValue = std::string::npos;  // no limit on a value's length

// The longest value taken of each key read at load.
constexpr std::size_t lastDirCheckLength = 3;   // LastDir: only its first character counts
constexpr std::size_t portLength = 5;           // Port: "COM12"
constexpr std::size_t dfaLength = 1;            // DFA: one character
constexpr std::size_t speedLength = 2;          // Speed: two characters
constexpr std::size_t packageNumberLength = 3;  // DFA_PACKAGE_NUMBER: three characters
constexpr std::size_t baudRateLength = 6;       // BaudRate: "115200"
// The largest config.ini whose PacketLength is re-read without allocating; a larger file
// is simply parsed at every read.
constexpr std::size_t cachedFileSize = 16384;

// The file's path in `workingDirectory`, made absolute now so that a later change of the
// working directory does not move it.
std::string settingsPathIn(const std::string& workingDirectory) {
    // UTF-8 through char8_t: a plain string would pass through a code page on Windows.
    const std::string folder = workingDirectory.empty() ? "." : workingDirectory;
    std::filesystem::path directory(std::u8string(folder.begin(), folder.end()));
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(directory, error);
    if (!error) {
        directory = absolute;
    }
    const std::u8string path = (directory / settingsFileName).u8string();
    return std::string(path.begin(), path.end());
}

// Reads every in-memory value.
void readKeptValues(Settings& settings) {
    settings.Port = portValueKept(settings.readText("Port", "COM1", wholeValue));
    const std::string dfa = settings.readText("DFA", "0", dfaLength);
    settings.DFA = dfa.empty() ? '\0' : dfa.front();
    settings.SPEED = ini::parseDecimal(settings.readText("SPEED", "10", speedLength));
    settings.DFA_PACKAGE_NUMBER =
        ini::parseDecimal(settings.readText("DFA_PACKAGE_NUMBER", "352", packageNumberLength));
    settings.PACKAGE_NUMBER =
        ini::parseDecimal(settings.readText("PACKAGE_NUMBER", "352", packageNumberLength));
    settings.BAUD_RATE =
        ini::parseDecimal(settings.readText("BAUD_RATE", "115200", baudRateLength));
}

// Whether the start-up check finds LastDir: absent file or key give the default "1", and a
// value beginning with "1" is taken the same way.
bool hasLastDir(const Settings& settings) {
    const std::string lastDir = settings.readText("LastDir", "1", lastDirCheckLength);
    return lastDir.empty() || lastDir.front() != '1';
}

// Makes the user's own settings folder and file with the defaults; "" when done, else why
// not.
std::string makeUserSettingsFile(const Settings& settings, const SettingsPlaces& places) {
    if (std::string failure = settings_files::makeFolders(places.userFolder); !failure.empty()) {
        return failure;
    }
    const std::string packetLength = std::to_string(defaultPacketLength);
    const ini::WriteStatus written = settings.writeValues({{"LastDir", places.defaultLastDir},
                                                           {"Port", defaultPort},
                                                           {"PacketLength", packetLength}});
    // Two programs started at once for the first time: the one that made the file second
    // finds it there, which is as good.
    if (!written &&
        settings_files::kindOf(settings.settingsPath) == settings_files::PathKind::File) {
        return {};
    }
    return written.reason;
}

}  // namespace

std::string portValueKept(std::string value) {
    const bool devicePath = value.find('/') != std::string::npos || value.rfind(R"(\\.\)", 0) == 0;
    if (!devicePath && value.size() > portLength) {
        value.resize(portLength);
    }
    return value;
}

SettingsLoad Settings::loadForDesktop(const SettingsPlaces& places) {
    Port.clear();
    const SettingsFile file = locateSettingsFile(places);
    settingsPath = file.path;
    if (file.origin == SettingsOrigin::Nowhere) {
        return {SettingsStart::NoPlace, settingsPath, places.whyNoUserFolder};
    }
    bool made = false;
    if (!file.exists) {
        if (std::string failure = makeUserSettingsFile(*this, places); !failure.empty()) {
            return {SettingsStart::NotMade, settingsPath, std::move(failure)};
        }
        made = true;
    }
    if (settings_files::ReadResult read = settings_files::readWhole(settingsPath); !read.text) {
        return {SettingsStart::Unreadable, settingsPath, std::move(read.reason)};
    }
    if (!hasLastDir(*this)) {
        // A folder's own config.ini must say where its file dialogs open; the user's own
        // file gets the home folder, as a new one would.
        if (file.origin == SettingsOrigin::WorkingDirectory) {
            return {SettingsStart::NoLastDir, settingsPath, {}};
        }
        if (ini::WriteStatus added = writeText("LastDir", places.defaultLastDir); !added) {
            return {SettingsStart::NoLastDir, settingsPath, std::move(added.reason)};
        }
    }
    readKeptValues(*this);
    return {made ? SettingsStart::Made : SettingsStart::Loaded, settingsPath, {}};
}

SettingsLoad Settings::loadForCommandLine(const SettingsPlaces& places, bool makeUserFile) {
    Port.clear();
    const SettingsFile file = locateSettingsFile(places);
    settingsPath = file.path;
    SettingsLoad load{SettingsStart::Loaded, settingsPath, {}};
    if (file.origin == SettingsOrigin::Nowhere || (!file.exists && !makeUserFile)) {
        load.start = SettingsStart::NoFile;
    } else if (!file.exists) {
        load.reason = makeUserSettingsFile(*this, places);
        load.start = load.reason.empty() ? SettingsStart::Made : SettingsStart::NotMade;
    } else if (settings_files::ReadResult read = settings_files::readWhole(settingsPath);
               !read.text) {
        load = {SettingsStart::Unreadable, settingsPath, std::move(read.reason)};
    }
    readKeptValues(*this);
    return load;
}

int Settings::loadSettings(const std::string& workingDirectory) {
    Port.clear();
    settingsPath = settingsPathIn(workingDirectory);
    // LastDir is read only to learn whether the file is there.
    if (!hasLastDir(*this)) {
        return 1;
    }
    readKeptValues(*this);
    return 0;
}

bool Settings::loadForCommandLine(const std::string& workingDirectory) {
    Port.clear();
    settingsPath = settingsPathIn(workingDirectory);
    readKeptValues(*this);
    return settings_files::kindOf(settingsPath) == settings_files::PathKind::File;
}

std::string Settings::readText(const char* key, const char* defaultValue,
                               std::size_t longest) const {
    return ini::readText(settingsPath, settingsSection, key, defaultValue, longest);
}

std::int32_t Settings::readInt(const char* key, std::int32_t defaultValue) const {
    return ini::readInt(settingsPath, settingsSection, key, defaultValue);
}

ini::WriteStatus Settings::writeText(const char* key, const std::string& value) const {
    return ini::writeText(settingsPath, settingsSection, key, value);
}

ini::WriteStatus Settings::writeValues(const std::vector<ini::KeyValue>& values) const {
    return ini::writeValues(settingsPath, settingsSection, values);
}

struct Settings::PacketLengthCache {
    std::array<char, cachedFileSize> read{};    // the bytes just read
    std::array<char, cachedFileSize> parsed{};  // the bytes `value` was taken from
    long parsedSize = -1;                       // -1: nothing parsed yet
    std::uint32_t value = 0;
};

std::uint32_t Settings::packetLength() const {
    if (packetLengthOverride) {
        return *packetLengthOverride;
    }
    // Taken as unsigned: a negative value becomes a huge length that the receiver refuses.
    const auto parse = [this] { return static_cast<std::uint32_t>(readInt("PacketLength", 0)); };
    if (wholeFileReader == nullptr) {
        return parse();
    }
    if (!packetLengthCache_) {
        packetLengthCache_ = std::make_shared<PacketLengthCache>();
    }
    PacketLengthCache& cache = *packetLengthCache_;
    const long size = wholeFileReader(settingsPath.c_str(), cache.read.data(), cache.read.size());
    if (size >= 0 && size == cache.parsedSize &&
        std::memcmp(cache.read.data(), cache.parsed.data(), static_cast<std::size_t>(size)) == 0) {
        return cache.value;  // the same bytes give the same value
    }
    // Changed (or unreadable): parse the file as ever. Should it change again before this
    // read, the bytes kept differ from the next read's and it is parsed once more.
    const std::uint32_t value = parse();
    cache.parsedSize = size;
    if (size >= 0) {
        std::memcpy(cache.parsed.data(), cache.read.data(), static_cast<std::size_t>(size));
    }
    cache.value = value;
    return value;
}

}  // namespace vx20
