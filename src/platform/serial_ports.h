#pragma once
// The serial ports of this machine, as `vx20 ports` and the Setup dialog offer them.

#include <string>
#include <vector>

namespace vx20::platform {

struct SerialPortEntry {
    std::string path;       // the name to open: a device, or a stable name such as a by-id link
    std::string target;     // the device a stable name points at, else empty
    std::string comName;    // the COMn name that reaches the device, else empty
    bool permitted = true;  // this user may open it for reading and writing
    std::string group;      // who may open it (the device's group), for a hint
    bool builtIn = false;   // a port of the machine itself rather than an adapter
    bool hasStableName = false;  // a device that a stable name in the list points at
    // Nothing behind the name: a serial port name the system makes whether or not the
    // machine has the UART (Linux makes ttyS0..ttyS3 on every PC), or a device without a
    // driver. Opening it fails. Listed only where the user asks for every name.
    bool noDevice = false;
};

// The ports under `deviceRoot` (empty: the system's own place for them): the stable
// names first, then the adapters, then the built-in ports; each group in name order, a
// trailing number by its value (ttyUSB2 before ttyUSB10). What is behind each name is
// asked of the system's device tree under `sysRoot` (empty: its own place; where it has
// no entry for a name, the name counts as a device).
std::vector<SerialPortEntry> listSerialPorts(const std::string& deviceRoot = {},
                                             const std::string& sysRoot = {});

// What `vx20 ports` says when it finds no port: where it looked.
const char* noSerialPortsText();
// The closing note of `vx20 ports`: how COM names map to devices and how to name any other.
const char* portNamesNote();

// The COM name that reaches `device` ("COM1" for the first serial port ...), or empty.
std::string comNameOf(const std::string& device);

}  // namespace vx20::platform
