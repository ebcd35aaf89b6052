#pragma once
// `vx20 download` and `vx20 upload`: settings from config.ini and the flags, the terminal
// window, the link (traced when asked), Ctrl-C, and the transfer itself.
//
// The settings file is the one locateSettingsFile chooses: config.ini of the working
// directory when there is one, else this user's own, which a transfer makes with the
// defaults when it is missing.

#include <string>

#include "cli/command_line.h"
#include "port/priorities.h"
#include "port/serial_link.h"
#include "settings/settings.h"
#include "transfer/transfer_state.h"

namespace vx20::cli {

// The settings of a transfer, and what loading them came to.
struct TransferSettings {
    Settings settings;
    SettingsLoad load;
};

// The settings of a transfer: the settings file of `places` (made when it is the user's own
// and missing; the defaults when there is none or it cannot be read), then the flags of
// `invocation` over them. The packet length is 2048 when neither names one.
TransferSettings transferSettings(const SettingsPlaces& places, const Invocation& invocation);

// The line that names the settings file for --help: the one in use when started here.
std::string settingsFileHelp(const SettingsPlaces& places);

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
