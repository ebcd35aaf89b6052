#include "cli/ports.h"

#include "platform/posix/port_name.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx20::cli {

namespace {

namespace fs = std::filesystem;

constexpr int comPortCount = 12;  // the COM names a Port setting can hold
constexpr const char* devicePrefixes[] = {"ttyUSB", "ttyACM", "ttyS"};  // serial devices listed

bool hasPrefix(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// USB and ACM adapters first (the likelier cable), then the built-in ports; ttyS2 before
// ttyS10.
std::pair<std::size_t, std::string> deviceKey(const PortEntry& entry) {
    const std::string name = fs::path(entry.path).filename().string();
    for (std::size_t i = 0; i < std::size(devicePrefixes); ++i) {
        if (hasPrefix(name, devicePrefixes[i])) {
            const std::string number = name.substr(std::string(devicePrefixes[i]).size());
            return {i, std::string(8 - std::min<std::size_t>(8, number.size()), '0') + number};
        }
    }
    return {std::size(devicePrefixes), name};
}

bool deviceOrder(const PortEntry& a, const PortEntry& b) {
    return deviceKey(a) < deviceKey(b) || (deviceKey(a) == deviceKey(b) && a.path < b.path);
}

void fillAccess(PortEntry& entry) {
    const std::string& device = entry.target.empty() ? entry.path : entry.target;
    entry.permitted = access(device.c_str(), R_OK | W_OK) == 0 || errno != EACCES;
    struct stat info {};
    if (stat(device.c_str(), &info) == 0) {
        if (const group* owner = getgrgid(info.st_gid)) {
            entry.group = owner->gr_name;
        }
    }
}

}  // namespace

std::string comNameOf(const std::string& device) {
    for (int number = 1; number <= comPortCount; ++number) {
        const std::string name = "COM" + std::to_string(number);
        if (devicePathForPort(name) == device) {
            return name;
        }
    }
    return {};
}

std::vector<PortEntry> listPorts(const std::string& devRoot) {
    std::vector<PortEntry> byId;
    std::vector<PortEntry> devices;
    std::error_code error;
    const fs::path byIdDir = fs::path(devRoot) / "serial" / "by-id";
    for (const auto& item : fs::directory_iterator(byIdDir, error)) {
        PortEntry entry;
        entry.path = item.path().string();
        entry.target = fs::weakly_canonical(item.path(), error).string();
        entry.comName = comNameOf(entry.target);
        fillAccess(entry);
        byId.push_back(entry);
    }
    for (const auto& item : fs::directory_iterator(devRoot, error)) {
        const std::string name = item.path().filename().string();
        for (const char* prefix : devicePrefixes) {
            if (hasPrefix(name, prefix) && name.size() > std::string(prefix).size()) {
                PortEntry entry;
                entry.path = item.path().string();
                entry.comName = comNameOf(entry.path);
                fillAccess(entry);
                devices.push_back(entry);
                break;
            }
        }
    }
    std::sort(byId.begin(), byId.end(), deviceOrder);
    std::sort(devices.begin(), devices.end(), deviceOrder);
    byId.insert(byId.end(), devices.begin(), devices.end());
    return byId;
}

int runPortsCommand(Streams streams) {
    std::FILE* out = streams.out;
    const std::vector<PortEntry> ports = listPorts("/dev");
    bool anyRefused = false;
    std::string refusedGroup;
    if (ports.empty()) {
        std::fputs(
            "No serial devices found (/dev/serial/by-id, /dev/ttyUSB*, /dev/ttyACM*, "
            "/dev/ttyS*).\n",
            out);
    } else {
        std::fputs("Serial devices:\n", out);
    }
    for (const PortEntry& port : ports) {
        std::fprintf(out, "  %s", port.path.c_str());
        if (!port.target.empty()) {
            std::fprintf(out, " -> %s", port.target.c_str());
        }
        if (!port.comName.empty()) {
            std::fprintf(out, "  (--port %s)", port.comName.c_str());
        }
        if (!port.permitted) {
            std::fputs("  [no permission]", out);
            anyRefused = true;
            refusedGroup = port.group;
        }
        std::fputc('\n', out);
    }
    std::fputs(
        "\nCOM names: COM1..COM12 stand for /dev/ttyS0../dev/ttyS11; any other device is "
        "given by its path, e.g. --port /dev/ttyUSB0.\n",
        out);
    if (anyRefused) {
        const std::string groupName = refusedGroup.empty() ? "dialout" : refusedGroup;
        std::fprintf(out,
                     "\nSome devices cannot be opened by this user. Join their group and log in "
                     "again:\n  sudo usermod -aG %s $USER\n",
                     groupName.c_str());
    }
    std::fflush(out);
    return exitOk;
}

}  // namespace vx20::cli
