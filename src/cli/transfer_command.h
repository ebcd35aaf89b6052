#pragma once
// `vx20 download` and `vx20 upload`: settings from config.ini and the flags, the terminal
// window, the link (traced when asked), Ctrl-C, and the transfer itself.

#include <string>

#include "cli/command_line.h"
#include "port/priorities.h"
#include "port/serial_link.h"
#include "settings/settings.h"
#include "transfer/transfer_state.h"

namespace vx20::cli {

// Packet length when neither --packet-length nor config.ini gives one.
inline constexpr std::uint32_t defaultPacketLength = 2048;

// The settings of a transfer: config.ini in `workingDirectory` when it exists (defaults
// otherwise), then the flags of `invocation` over them.
Settings transferSettings(const std::string& workingDirectory, const Invocation& invocation);

// "COM3" and device names stay as they are (COM in capitals); what else a value may be
// depends on the system (platform::portNameForFlag).
std::string portNameFromFlag(const std::string& flag);

// Runs the download or upload of `invocation` on this machine's serial port; returns the
// exit status.
int runTransferCommand(const Invocation& invocation, Streams streams);

// The transfer itself over `link`, with the terminal window on `streams` and the signal
// handlers installed for its length. A transfer that fails without having said why (a box
// that never answered) ends with an error line of its own.
int runTransferOn(SerialLink& link, Priorities& priorities, Settings& settings,
                  TransferState& state, const Invocation& invocation, Streams streams);

}  // namespace vx20::cli
