#pragma once
// The serial devices of this machine, as the Setup dialog offers them.

#include <string>
#include <vector>

namespace vx20::ui {

// Under `deviceRoot` (empty: the system's own place, /dev): the stable names (serial/by-id)
// first, then the USB adapters that no such name points at, each group in name order
// (ttyUSB2 before ttyUSB10). Full paths, e.g. "/dev/serial/by-id/usb-FTDI_...-port0".
std::vector<std::string> findSerialDevices(const std::string& deviceRoot = {});

}  // namespace vx20::ui
