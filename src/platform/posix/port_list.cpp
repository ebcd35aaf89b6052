// The serial devices under /dev: the stable names in serial/by-id, the USB and ACM
// adapters, and the built-in ttyS ports.
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/platform.h"
#include "platform/serial_ports.h"

namespace vx20::platform {

namespace {

namespace fs = std::filesystem;

constexpr int comPortCount = 12;  // the COM names a Port setting can hold
constexpr const char* deviceRoot = "/dev";
constexpr const char* sysfsRoot = "/sys";

// Device name prefixes in the order they are listed: the adapters (the likelier cable),
// then the built-in ports.
constexpr const char* devicePrefixes[] = {"ttyUSB", "ttyACM", "ttyS"};
constexpr std::size_t builtInPrefix = 2;

bool hasPrefix(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::size_t prefixIndex(const std::string& name) {
    for (std::size_t i = 0; i < std::size(devicePrefixes); ++i) {
        if (hasPrefix(name, devicePrefixes[i])) {
            return i;
        }
    }
    return std::size(devicePrefixes);
}

// Orders names by their text, but a trailing number by its value (ttyS2 before ttyS10).
bool naturalLess(const std::string& a, const std::string& b) {
    const auto digitsFrom = [](const std::string& s) {
        std::size_t at = s.size();
        while (at > 0 && std::isdigit(static_cast<unsigned char>(s[at - 1])) != 0) {
            --at;
        }
        return at;
    };
    const std::size_t aDigits = digitsFrom(a);
    const std::size_t bDigits = digitsFrom(b);
    if (a.compare(0, aDigits, b, 0, bDigits) != 0 || aDigits == a.size() || bDigits == b.size()) {
        return a < b;
    }
    if (a.size() - aDigits != b.size() - bDigits) {
        return a.size() - aDigits < b.size() - bDigits;
    }
    return a < b;
}

bool deviceOrder(const SerialPortEntry& a, const SerialPortEntry& b) {
    const std::string aName = fs::path(a.path).filename().string();
    const std::string bName = fs::path(b.path).filename().string();
    const std::size_t aGroup = prefixIndex(aName);
    const std::size_t bGroup = prefixIndex(bName);
    if (aGroup != bGroup) {
        return aGroup < bGroup;
    }
    return naturalLess(aName, bName) || (aName == bName && a.path < b.path);
}

void fillAccess(SerialPortEntry& entry) {
    const std::string& device = entry.target.empty() ? entry.path : entry.target;
    entry.permitted = access(device.c_str(), R_OK | W_OK) == 0 || errno != EACCES;
    struct stat info {};
    if (stat(device.c_str(), &info) == 0) {
        if (const group* owner = getgrgid(info.st_gid)) {
            entry.group = owner->gr_name;
        }
    }
}

// Whether the device `name` (ttyS2, ttyACM0) has something behind it, by its entry in the
// kernel's device tree, without opening it (an open raises the modem lines of a real port).
// A serial port's `type` is the UART found there, 0 for none; any other tty needs a
// driver bound to its device. Without an entry to ask, the name counts as a device.
bool hasDeviceBehind(const fs::path& sysRoot, const std::string& name) {
    const fs::path entry = sysRoot / "class" / "tty" / name;
    std::error_code error;
    if (!fs::exists(entry, error)) {
        return true;
    }
    std::ifstream typeFile(entry / "type");
    int uartType = 0;
    if (typeFile >> uartType) {
        return uartType != 0;
    }
    return fs::exists(entry / "device" / "driver", error);
}

}  // namespace

const char* noSerialPortsText() {
    return "No serial devices found (/dev/serial/by-id, /dev/ttyUSB*, /dev/ttyACM*, /dev/ttyS*).";
}

const char* portNamesNote() {
    return "COM names: COM1..COM12 stand for /dev/ttyS0../dev/ttyS11; any other device is "
           "given by its path, e.g. --port /dev/ttyUSB0.";
}

std::string comNameOf(const std::string& device) {
    for (int number = 1; number <= comPortCount; ++number) {
        const std::string name = "COM" + std::to_string(number);
        if (devicePathForPort(name) == device) {
            return name;
        }
    }
    return {};
}

std::vector<SerialPortEntry> listSerialPorts(const std::string& root, const std::string& sysRoot) {
    const fs::path devRoot(root.empty() ? deviceRoot : root);
    const fs::path sysfs(sysRoot.empty() ? sysfsRoot : sysRoot);
    std::vector<SerialPortEntry> byId;
    std::vector<SerialPortEntry> devices;
    std::set<fs::path> named;  // devices that a by-id name points at
    std::error_code error;
    for (const auto& item : fs::directory_iterator(devRoot / "serial" / "by-id", error)) {
        SerialPortEntry entry;
        entry.path = item.path().string();
        std::error_code resolveError;
        const fs::path target = fs::weakly_canonical(item.path(), resolveError);
        entry.target = target.string();
        if (!resolveError) {
            named.insert(target);
        }
        entry.comName = comNameOf(entry.target);
        entry.noDevice = !hasDeviceBehind(sysfs, target.filename().string());
        fillAccess(entry);
        byId.push_back(entry);
    }
    for (const auto& item : fs::directory_iterator(devRoot, error)) {
        const std::string name = item.path().filename().string();
        const std::size_t group = prefixIndex(name);
        if (group == std::size(devicePrefixes) ||
            name.size() <= std::string(devicePrefixes[group]).size()) {
            continue;
        }
        SerialPortEntry entry;
        entry.path = item.path().string();
        entry.comName = comNameOf(entry.path);
        entry.builtIn = group == builtInPrefix;
        std::error_code resolveError;
        const fs::path device = fs::weakly_canonical(item.path(), resolveError);
        entry.hasStableName = !resolveError && named.count(device) != 0;
        entry.noDevice = !hasDeviceBehind(sysfs, name);
        fillAccess(entry);
        devices.push_back(entry);
    }
    std::sort(byId.begin(), byId.end(), deviceOrder);
    std::sort(devices.begin(), devices.end(), deviceOrder);
    byId.insert(byId.end(), devices.begin(), devices.end());
    return byId;
}

}  // namespace vx20::platform
