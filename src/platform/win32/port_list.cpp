#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/platform.h"
#include "platform/serial_ports.h"
#include "platform/win32/wide_text.h"

namespace vx20::platform {

namespace {

// Where Windows lists the serial ports that are there now: one value per port, its
// kernel device name (\Device\Serial0, \Device\VCP0...) holding its COM name.
constexpr const wchar_t* serialCommKey = LR"(HARDWARE\DEVICEMAP\SERIALCOMM)";
constexpr const char* builtInDevicePrefix = R"(\Device\Serial)";
constexpr std::size_t longestName = 256;

// "COM3" -> 3; 0 for anything else. Orders COM2 before COM10.
int comNumber(const std::string& name) {
    const std::optional<std::string> device = devicePathForPort(name);
    if (!device || device->size() < 8 || device->compare(4, 3, "COM") != 0) {
        return 0;
    }
    return std::atoi(device->c_str() + 7);
}

bool portOrder(const SerialPortEntry& a, const SerialPortEntry& b) {
    if (a.builtIn != b.builtIn) {
        return !a.builtIn;  // adapters first: the likelier cable
    }
    return comNumber(a.comName) < comNumber(b.comName) ||
           (comNumber(a.comName) == comNumber(b.comName) && a.path < b.path);
}

}  // namespace

const char* noSerialPortsText() {
    return R"(No serial ports found (none listed under HKEY_LOCAL_MACHINE\HARDWARE\DEVICEMAP\SERIALCOMM).)";
}

const char* portNamesNote() {
    return R"(COM names: give the port's COM name, e.g. --port COM3 (COM1..COM255); a port )"
           R"(without one by its device name, e.g. --port \\.\CNCA0.)";
}

std::string comNameOf(const std::string& device) {
    const int number = comNumber(device.rfind(R"(\\.\)", 0) == 0 ? device.substr(4) : device);
    return number > 0 ? "COM" + std::to_string(number) : std::string();
}

// Windows lists only the ports that are there: every entry has a device behind it.
std::vector<SerialPortEntry> listSerialPorts(const std::string&, const std::string&) {
    std::vector<SerialPortEntry> ports;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, serialCommKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return ports;
    }
    for (DWORD index = 0;; ++index) {
        wchar_t device[longestName] = {};
        wchar_t value[longestName] = {};
        DWORD deviceSize = longestName;                    // in characters
        DWORD valueSize = sizeof value - sizeof(wchar_t);  // in bytes, the terminator kept
        DWORD type = 0;
        const LONG status = RegEnumValueW(key, index, device, &deviceSize, nullptr, &type,
                                          reinterpret_cast<BYTE*>(value), &valueSize);
        if (status == ERROR_NO_MORE_ITEMS) {
            break;
        }
        if (status != ERROR_SUCCESS || type != REG_SZ) {
            continue;
        }
        SerialPortEntry entry;
        entry.path = win32::narrow(value);
        entry.target = win32::narrow(device);
        entry.comName = comNameOf(entry.path);
        entry.builtIn = entry.target.rfind(builtInDevicePrefix, 0) == 0;
        ports.push_back(entry);
    }
    RegCloseKey(key);
    std::sort(ports.begin(), ports.end(), portOrder);
    return ports;
}

}  // namespace vx20::platform
