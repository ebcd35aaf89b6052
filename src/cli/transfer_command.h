#pragma once
// `vx20 download` and `vx20 upload`: settings from config.ini and the flags, the terminal
// window, the link (traced when asked), Ctrl-C, and the transfer itself.

#include <string>

#include "cli/command_line.h"
#include "settings/settings.h"

namespace vx20::cli {

// Packet length when neither --packet-length nor config.ini gives one.
inline constexpr std::uint32_t defaultPacketLength = 2048;

// The settings of a transfer: config.ini in `workingDirectory` when it exists (defaults
// otherwise), then the flags of `invocation` over them.
Settings transferSettings(const std::string& workingDirectory, const Invocation& invocation);

// "COM3" and device paths stay as they are (COM in capitals); a bare device name such as
// "ttyUSB0" becomes "/dev/ttyUSB0".
std::string portNameFromFlag(const std::string& flag);

// Runs the download or upload of `invocation`; returns the exit status.
int runTransferCommand(const Invocation& invocation, Streams streams);

}  // namespace vx20::cli
