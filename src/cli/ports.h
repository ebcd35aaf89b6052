#pragma once
// `vx20 ports`: the serial devices of this machine, the COMn names that reach them, and a
// hint when a device exists but this user may not open it. Names with nothing behind them
// (the ttyS ports Linux makes without a UART) only with --all, marked as such.

#include <string>

#include "cli/command_line.h"

namespace vx20::cli {

// `deviceRoot` and `sysRoot` as for platform::listSerialPorts; empty: the system's own.
int runPortsCommand(Streams streams, bool all, const std::string& deviceRoot = {},
                    const std::string& sysRoot = {});

}  // namespace vx20::cli
