/*
 * Builds the user message for a port whose driver kept its own speed instead of the one asked for.
 */
#include "port/serial_link.h"

namespace vx20 {

std::string ownSpeedText(int ownSpeed, int askedBaudRate) {
    const std::string why = ": its driver does not change the speed, so " +
                            std::to_string(askedBaudRate) + " baud was not set";
    // An own speed of 0 is not a standard rate, so no number is given.
    if (ownSpeed <= 0) {
        return "the port runs at a speed of its own" + why;
    }
    return "the port runs at its own speed of " + std::to_string(ownSpeed) + " baud" + why;
}

}  // namespace vx20
