#pragma once
// The serial devices of this machine, as the Setup dialog offers them.

#include <string>
#include <vector>

namespace vx20::ui {

// Under `deviceRoot` (empty: the system's own place, /dev): the stable names (serial/by-id)
// first, then the USB adapters that no such name points at, each group in name order
// (ttyUSB2 before ttyUSB10); names with no device behind them (asked of the device tree
// under `sysRoot`, empty: /sys) are left out. Full paths, e.g.
// "/dev/serial/by-id/usb-FTDI_...-port0".
std::vector<std::string> findSerialDevices(const std::string& deviceRoot = {},
                                           const std::string& sysRoot = {});

}  // namespace vx20::ui
