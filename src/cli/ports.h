#pragma once
// `vx20 ports`: the serial devices of this machine, the COMn names that reach them, and a
// hint when a device exists but this user may not open it.

#include <string>
#include <vector>

#include "cli/command_line.h"

namespace vx20::cli {

struct PortEntry {
    std::string path;       // /dev/ttyUSB0, or a /dev/serial/by-id name
    std::string target;     // the device a by-id name points at, else empty
    std::string comName;    // COM1..COM12 when the device is /dev/ttyS0..11, else empty
    bool permitted = true;  // this user may open it for reading and writing
    std::string group;      // the device's group, for the hint
};

// The devices under `devRoot` (normally "/dev").
std::vector<PortEntry> listPorts(const std::string& devRoot);

// The COM name that reaches `device` ("COM1" for /dev/ttyS0 ...), or empty.
std::string comNameOf(const std::string& device);

int runPortsCommand(Streams streams);

}  // namespace vx20::cli
