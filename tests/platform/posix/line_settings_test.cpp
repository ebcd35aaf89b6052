// What a port took of the raw 8N1 line asked of it, judged from its settings read back:
// the decision behind opening a port whose driver keeps its own speed.
#include "platform/posix/line_settings.h"

#include <gtest/gtest.h>

namespace vx20 {
namespace {

// A terminal as a login shell leaves it: cooked, echoing, XON/XOFF, at `speed` with `format`.
termios cookedPort(speed_t speed, tcflag_t format) {
    termios settings{};
    settings.c_iflag = ICRNL | IXON | BRKINT;
    settings.c_oflag = OPOST | ONLCR;
    settings.c_lflag = ICANON | ECHO | ISIG | IEXTEN;
    settings.c_cflag = format | CREAD | HUPCL;
    cfsetispeed(&settings, speed);
    cfsetospeed(&settings, speed);
    return settings;
}

termios rawAt(const termios& before, speed_t speed) {
    termios asked = before;
    makeRawEightNOne(asked);
    cfsetispeed(&asked, speed);
    cfsetospeed(&asked, speed);
    return asked;
}

// A driver without a set_termios of its own (a USB gadget's port, usbserial's generic
// driver): the kernel keeps every hardware bit of the flags as they were, the speed among
// them, and takes only CREAD, CLOCAL and HUPCL; the line discipline takes the rest.
termios fixedHardware(const termios& before, const termios& asked) {
    constexpr tcflag_t software = HUPCL | CREAD | CLOCAL;
    termios taken = asked;
    taken.c_cflag = (asked.c_cflag & software) | (before.c_cflag & ~software);
    taken.c_ispeed = before.c_ispeed;
    taken.c_ospeed = before.c_ospeed;
    return taken;
}

struct TakenCase {
    const char* name;
    termios before;
    termios asked;
    termios taken;
    LineCheck expected;
};

// Asked for raw 8N1 at `speed` from `before`; `change` makes of it what the port took.
template <typename Change>
TakenCase takenCase(const char* name, const termios& before, speed_t speed, Change change,
                    LineCheck expected) {
    const termios asked = rawAt(before, speed);
    return {name, before, asked, change(before, asked), expected};
}

TEST(CheckTakenLine, OpensAPortThatKeepsItsSpeedButNothingThatChangesBytes) {
    const termios gadget = cookedPort(B9600, CS8);
    const termios sevenEvenAt9600 = cookedPort(B9600, CS7 | PARENB);
    const termios at115200 = cookedPort(B115200, CS8);
    const auto tookAll = [](const termios&, const termios& asked) { return asked; };
    const auto with = [](tcflag_t termios::*field, tcflag_t bits) {
        return [field, bits](const termios&, const termios& asked) {
            termios taken = asked;
            taken.*field |= bits;
            return taken;
        };
    };
    const TakenCase cases[] = {
        takenCase("took it all", at115200, B115200, tookAll, LineCheck::Taken),
        takenCase("speed fixed, already 8N1", gadget, B115200, fixedHardware, LineCheck::OwnSpeed),
        takenCase("speed fixed at the speed asked", gadget, B9600, fixedHardware, LineCheck::Taken),
        takenCase("speed and 7E1 fixed", sevenEvenAt9600, B115200, fixedHardware,
                  LineCheck::FormatRefused),
        // A UART that cannot reach the speed asked for picks the nearest it can.
        takenCase(
            "speed moved elsewhere", gadget, B115200,
            [](const termios&, const termios& asked) {
                termios taken = asked;
                cfsetospeed(&taken, B57600);
                return taken;
            },
            LineCheck::SpeedRefused),
        takenCase("two stop bits stayed", at115200, B115200, with(&termios::c_cflag, CSTOPB),
                  LineCheck::FormatRefused),
        takenCase("hardware handshake stayed", at115200, B115200, with(&termios::c_cflag, CRTSCTS),
                  LineCheck::FormatRefused),
        takenCase("line editing stayed", at115200, B115200, with(&termios::c_lflag, ICANON),
                  LineCheck::FormatRefused),
        takenCase("XON/XOFF stayed", at115200, B115200, with(&termios::c_iflag, IXON),
                  LineCheck::FormatRefused),
        takenCase("output processing stayed", at115200, B115200, with(&termios::c_oflag, OPOST),
                  LineCheck::FormatRefused),
    };
    for (const TakenCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(checkTakenLine(c.before, c.asked, c.taken), c.expected);
    }
}

TEST(CheckTakenLine, SpeedConstantsAndRatesMapBothWays) {
    for (const int rate : {9600, 57600, 115200, 230400}) {
        SCOPED_TRACE(rate);
        const std::optional<speed_t> speed = speedForBaudRate(rate);
        ASSERT_TRUE(speed.has_value());
        EXPECT_EQ(baudRateForSpeed(*speed), rate);
    }
    EXPECT_FALSE(speedForBaudRate(12345).has_value());
    EXPECT_FALSE(baudRateForSpeed(B0).has_value());
}

}  // namespace
}  // namespace vx20
