#pragma once
// How the line settings of the link map onto termios.

#include <termios.h>

#include <optional>

#include "port/serial_link.h"

namespace vx20 {

// The termios speed constant for `baudRate` bits per second, or none when the system
// has no such standard rate.
std::optional<speed_t> speedForBaudRate(int baudRate);

// The rate in bits per second of a termios speed constant, or none when it is no standard
// rate.
std::optional<int> baudRateForSpeed(speed_t speed);

// Raw 8N1 without any flow control: every byte passes unchanged (no echo, no line
// editing, no CR/LF translation, no XON/XOFF), the receiver on and modem control lines
// ignored. A read returns what is there (at least one byte; with a non-blocking
// descriptor it fails with EAGAIN on an empty line, so that end of file stays distinct).
void makeRawEightNOne(termios& settings);

// What the port took of `asked` (made by makeRawEightNOne from `before`, the port's
// settings until then), judged by `taken`, its settings read back: tcsetattr reports
// success when any part of a change was made. The byte format and raw mode must have taken.
// A speed that stayed at the port's earlier one belongs to a driver that cannot change it;
// a speed that went anywhere else was refused.
LineCheck checkTakenLine(const termios& before, const termios& asked, const termios& taken);

}  // namespace vx20
