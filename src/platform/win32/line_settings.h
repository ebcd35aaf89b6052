#pragma once
// How the line settings and time-outs of the link map onto the Win32 records.

#include <windows.h>

#include "port/serial_link.h"

namespace vx20 {

// The longest single wait given to the port. A total time-out of 0 ("no limit") becomes
// waits of this length, repeated for as long as it takes: all-zero COMMTIMEOUTS would also
// wait without limit, but some drivers take them for "return at once".
inline constexpr DWORD longestPortWaitMs = 60000;

// How CreateFile opens the port: for reading and writing, shared with no one (while it is
// held, Windows refuses the port to every other program and to a second open by this
// one), only a device that is there, synchronous reads and writes.
struct PortOpenArguments {
    DWORD access;
    DWORD shareMode;
    DWORD creation;
    DWORD flags;
};
PortOpenArguments portOpenArguments();

// Raw 8N1 at `baudRate` without any flow control: every byte passes unchanged (binary
// mode; no XON/XOFF, no null stripping, no error-character replacement, no parity check),
// RTS and DTR held off, no CTS/DSR handshake, and a line error does not abort reads and
// writes. Every flag that could hold or change the bytes is set, whatever the port had,
// so that settings a driver or an earlier program left cannot stall a transfer. Every
// other field keeps what the port reported.
void applyLineSettings(DCB& dcb, int baudRate);

// What the port took of `asked` (made by applyLineSettings from `before`, the port's state
// until then), judged by `taken`, its state read back: a driver may accept a setting it
// cannot keep. The byte format and the byte-preserving options must have taken. A speed
// that stayed at the port's earlier one belongs to a driver that cannot change it; a speed
// that went anywhere else was refused.
LineCheck checkTakenLine(const DCB& before, const DCB& asked, const DCB& taken);

// Total time-outs only: no interval time-out, no per-byte multiplier; each constant is
// the given wait, or longestPortWaitMs for 0 or less. Never all zero.
COMMTIMEOUTS commTimeoutsFor(int readTotalMs, int writeTotalMs);

}  // namespace vx20
