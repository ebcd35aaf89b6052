#include "ui/serial_devices.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <system_error>

namespace vx20::ui {
namespace {

namespace fs = std::filesystem;

// Device name prefixes of USB serial adapters, in the order they are listed.
constexpr const char* adapterPrefixes[] = {"ttyUSB", "ttyACM"};

// Orders names by their text, but a trailing number by its value.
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
    const std::string aStem = a.substr(0, aDigits);
    const std::string bStem = b.substr(0, bDigits);
    if (aStem != bStem || aDigits == a.size() || bDigits == b.size()) {
        return a < b;
    }
    if (a.size() - aDigits != b.size() - bDigits) {
        return a.size() - aDigits < b.size() - bDigits;
    }
    return a < b;
}

std::vector<std::string> sortedNames(const fs::path& directory, const char* prefix) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(directory, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (prefix == nullptr || name.rfind(prefix, 0) == 0) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end(), naturalLess);
    return names;
}

}  // namespace

std::vector<std::string> findSerialDevices(const std::string& deviceRoot) {
    const fs::path root(deviceRoot);
    const fs::path byId = root / "serial" / "by-id";
    std::vector<std::string> devices;
    std::set<fs::path> named;  // devices that a by-id name points at already
    for (const std::string& name : sortedNames(byId, nullptr)) {
        const fs::path link = byId / name;
        devices.push_back(link.string());
        std::error_code error;
        const fs::path target = fs::weakly_canonical(link, error);
        if (!error) {
            named.insert(target);
        }
    }
    for (const char* prefix : adapterPrefixes) {
        for (const std::string& name : sortedNames(root, prefix)) {
            std::error_code error;
            const fs::path device = fs::weakly_canonical(root / name, error);
            if (error || named.count(device) == 0) {
                devices.push_back((root / name).string());
            }
        }
    }
    return devices;
}

}  // namespace vx20::ui
