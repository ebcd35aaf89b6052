#pragma once
// How the line settings of the link map onto termios.

#include <termios.h>

#include <optional>

namespace vx20 {

// The termios speed constant for `baudRate` bits per second, or none when the system
// has no such standard rate.
std::optional<speed_t> speedForBaudRate(int baudRate);

// Raw 8N1 without any flow control: every byte passes unchanged (no echo, no line
// editing, no CR/LF translation, no XON/XOFF), the receiver on and modem control lines
// ignored. A read returns what is there (at least one byte; with a non-blocking
// descriptor it fails with EAGAIN on an empty line, so that end of file stays distinct).
void makeRawEightNOne(termios& settings);

}  // namespace vx20
