#pragma once
// The serial port and scheduling priorities of this platform, as the command line uses them.

#include <memory>

#include "transfer/priorities.h"
#include "port/serial_link.h"

namespace vx20::cli {

std::unique_ptr<SerialLink> makeSerialLink();
std::unique_ptr<Priorities> makePriorities();

}  // namespace vx20::cli
