#include "ui/serial_devices.h"

#include "platform/serial_ports.h"

namespace vx20::ui {

std::vector<std::string> findSerialDevices(const std::string& deviceRoot,
                                           const std::string& sysRoot) {
    std::vector<std::string> devices;
    for (const platform::SerialPortEntry& entry : platform::listSerialPorts(deviceRoot, sysRoot)) {
        // The built-in ports are offered by their COM names already, a device with a
        // stable name is offered once, by that name, and a name with nothing behind it
        // not at all.
        if (!entry.builtIn && !entry.hasStableName && !entry.noDevice) {
            devices.push_back(entry.path);
        }
    }
    return devices;
}

}  // namespace vx20::ui
