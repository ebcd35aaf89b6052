#include "platform/win32/line_settings.h"

namespace vx20 {
namespace {

DWORD portWaitFor(int totalMs) {
    return totalMs > 0 ? static_cast<DWORD>(totalMs) : longestPortWaitMs;
}

}  // namespace

PortOpenArguments portOpenArguments() {
    return {GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING, 0};
}

void applyLineSettings(DCB& dcb, int baudRate) {
    dcb.BaudRate = static_cast<DWORD>(baudRate);
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fRtsControl = RTS_CONTROL_DISABLE;
    dcb.fDtrControl = DTR_CONTROL_DISABLE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fTXContinueOnXoff = FALSE;
    dcb.fAbortOnError = FALSE;
    // The line is plain 8N1 with no flow control of any kind, and these are cleared on
    // purpose too, although a freshly installed driver has them off: a port keeps what the
    // last program (or the driver's own defaults) left, and each of them left on would
    // stall the transfer or change its bytes. With fOutX a 0x13 inside a frame stops our
    // writes until a 0x11 comes; fInX puts XON/XOFF bytes of our own on the line; with
    // fOutxDsrFlow or fDsrSensitivity a cable without DSR holds every write or drops every
    // byte read; fNull strips zero bytes; fErrorChar and fParity replace or refuse bytes
    // the box sends with no parity at all.
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fNull = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fParity = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDsrSensitivity = FALSE;
}

LineCheck checkTakenLine(const DCB& before, const DCB& asked, const DCB& taken) {
    const bool formatTaken = taken.ByteSize == asked.ByteSize && taken.Parity == asked.Parity &&
                             taken.StopBits == asked.StopBits && taken.fBinary == asked.fBinary &&
                             taken.fParity == asked.fParity &&
                             taken.fOutxCtsFlow == asked.fOutxCtsFlow &&
                             taken.fOutxDsrFlow == asked.fOutxDsrFlow &&
                             taken.fOutX == asked.fOutX && taken.fInX == asked.fInX &&
                             taken.fNull == asked.fNull && taken.fErrorChar == asked.fErrorChar;
    if (!formatTaken) {
        return LineCheck::FormatRefused;
    }
    if (taken.BaudRate == asked.BaudRate) {
        return LineCheck::Taken;
    }
    return taken.BaudRate == before.BaudRate ? LineCheck::OwnSpeed : LineCheck::SpeedRefused;
}

COMMTIMEOUTS commTimeoutsFor(int readTotalMs, int writeTotalMs) {
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = 0;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = portWaitFor(readTotalMs);
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = portWaitFor(writeTotalMs);
    return timeouts;
}

}  // namespace vx20
