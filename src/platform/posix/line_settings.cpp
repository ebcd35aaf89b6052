/*
 * Maps baud rates to termios speed constants through one table, which holds only the rates this
 * system's headers define. makeRawEightNOne puts a termios record into raw 8N1 without flow
 * control. checkTakenLine compares the settings read back after tcsetattr with those asked for:
 * first the format and raw-mode bits, then the output speed.
 */
#include "platform/posix/line_settings.h"

namespace vx20 {
namespace {

struct SpeedEntry {
    int baudRate;
    speed_t constant;
};

// The standard rates termios can set.
constexpr SpeedEntry speedTable[] = {
    {50, B50},           {75, B75},         {110, B110},       {134, B134},     {150, B150},
    {200, B200},         {300, B300},       {600, B600},       {1200, B1200},   {1800, B1800},
    {2400, B2400},       {4800, B4800},     {9600, B9600},     {19200, B19200}, {38400, B38400},
    {57600, B57600},     {115200, B115200}, {230400, B230400},
#ifdef B460800
    {460800, B460800},
#endif
#ifdef B500000
    {500000, B500000},
#endif
#ifdef B576000
    {576000, B576000},
#endif
#ifdef B921600
    {921600, B921600},
#endif
#ifdef B1000000
    {1000000, B1000000},
#endif
#ifdef B1152000
    {1152000, B1152000},
#endif
#ifdef B1500000
    {1500000, B1500000},
#endif
#ifdef B2000000
    {2000000, B2000000},
#endif
#ifdef B3000000
    {3000000, B3000000},
#endif
#ifdef B4000000
    {4000000, B4000000},
#endif
};

// The bits of each flag word that raw 8N1 without flow control fixes.
constexpr tcflag_t formatBits = CSIZE | PARENB | CSTOPB
#ifdef CRTSCTS
                                | CRTSCTS
#endif
    ;
constexpr tcflag_t rawInputBits =
    IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY;
constexpr tcflag_t rawOutputBits = OPOST;
constexpr tcflag_t rawLocalBits = ECHO | ECHONL | ICANON | ISIG | IEXTEN;

// Compares only the bits in `mask`: with mask CSIZE, two words that differ only in PARENB count as
// the same.
bool sameBits(tcflag_t a, tcflag_t b, tcflag_t mask) {
    return (a & mask) == (b & mask);
}

}  // namespace

std::optional<speed_t> speedForBaudRate(int baudRate) {
    // Linear search: 1200 gives B1200, while 1234 matches no entry and gives none.
    for (const SpeedEntry& entry : speedTable) {
        if (entry.baudRate == baudRate) {
            return entry.constant;
        }
    }
    return std::nullopt;
}

std::optional<int> baudRateForSpeed(speed_t speed) {
    for (const SpeedEntry& entry : speedTable) {
        if (entry.constant == speed) {
            return entry.baudRate;
        }
    }
    return std::nullopt;
}

void makeRawEightNOne(termios& settings) {
    cfmakeraw(&settings);
    // Clears stop bits, parity and hardware flow control, whatever cfmakeraw left of them. It then
    // sets eight data bits, CLOCAL to ignore the modem control lines and CREAD to turn the
    // receiver on.
    settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB);
#ifdef CRTSCTS
    settings.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
#endif
    settings.c_cflag |= CS8 | CLOCAL | CREAD;
    settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    settings.c_cc[VMIN] = 1;  // see the header: keeps "nothing there" apart from end of file
    settings.c_cc[VTIME] = 0;
}

LineCheck checkTakenLine(const termios& before, const termios& asked, const termios& taken) {
    if (!sameBits(taken.c_cflag, asked.c_cflag, formatBits) ||
        !sameBits(taken.c_iflag, asked.c_iflag, rawInputBits) ||
        !sameBits(taken.c_oflag, asked.c_oflag, rawOutputBits) ||
        !sameBits(taken.c_lflag, asked.c_lflag, rawLocalBits)) {
        return LineCheck::FormatRefused;
    }
    const speed_t speed = cfgetospeed(&taken);
    // Only the output speed is compared. With `before` at 9600 and 115200 asked for, a taken
    // 115200 gives Taken, 9600 gives OwnSpeed and 38400 gives SpeedRefused.
    if (speed == cfgetospeed(&asked)) {
        return LineCheck::Taken;
    }
    return speed == cfgetospeed(&before) ? LineCheck::OwnSpeed : LineCheck::SpeedRefused;
}

}  // namespace vx20
