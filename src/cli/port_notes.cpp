/*
 * Wraps a serial link so that a successful open on a port that keeps its own speed prints a note,
 * and builds the port text shown below port failures. Both uses name the port through
 * portDescription, which adds the device only when its name says more than the port's.
 * portFailureNote adds a line only for the four port failure messages.
 */
#include "cli/port_notes.h"
#include "cli/output.h"

#include "platform/platform.h"
#include "transfer/messages.h"

namespace vx20::cli {

OpenStatus OwnSpeedNoticeLink::open(const std::string& portName, int baudRate) {
    const OpenStatus status = inner_.open(portName, baudRate);
    if (status == OpenStatus::Ok) {
        // The port's own speed is asked for only after an open that succeeded; an empty optional
        // prints nothing.
        if (const std::optional<int> own = inner_.ownSpeed()) {
            print(out_, "Note: %s: %s\n", portDescription(portName).c_str(),
                  ownSpeedText(*own, baudRate).c_str());
            std::fflush(out_);
        }
    }
    return status;
}

std::string portDescription(const std::string& port) {
    const std::optional<std::string> device = platform::devicePathForPort(port);
    // A device name that only repeats the port's ("\\.\COM3" for COM3) adds nothing.
    if (!device || (device->size() >= port.size() &&
                    device->compare(device->size() - port.size(), port.size(), port) == 0)) {
        return port;
    }
    return port + " (" + *device + ")";
}

std::string portFailureNote(MessageId shown, const std::string& port, const std::string& reason) {
    switch (shown) {
        case MessageId::PortCannotOpen:
        case MessageId::PortCannotGetState:
        case MessageId::PortCannotSetState:
        case MessageId::CannotReadPort:
            break;
        default:
            return {};
    }
    // An empty reason leaves the description alone, so "COM3" comes back rather than "COM3: ".
    return portDescription(port) + (reason.empty() ? "" : ": " + reason);
}

}  // namespace vx20::cli
