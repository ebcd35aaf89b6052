#pragma once
// `vx20 ports`: the serial devices of this machine, the COMn names that reach them, and a
// hint when a device exists but this user may not open it.

#include "cli/command_line.h"

namespace vx20::cli {

int runPortsCommand(Streams streams);

}  // namespace vx20::cli
