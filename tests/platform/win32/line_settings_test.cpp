#include "platform/win32/line_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vx20 {
namespace {

// Exclusive use: wine lets a second CreateFile of a COM port through where Windows refuses
// it (ERROR_ACCESS_DENIED), so no test here can open the port twice; what decides it on
// Windows is the share mode of 0 given to CreateFile, checked here with the rest.
TEST(PortOpenArguments, ReadWriteUnsharedExistingSynchronous) {
    const PortOpenArguments how = portOpenArguments();
    EXPECT_EQ(how.access, static_cast<DWORD>(GENERIC_READ | GENERIC_WRITE));
    EXPECT_EQ(how.shareMode, 0u);
    EXPECT_EQ(how.creation, static_cast<DWORD>(OPEN_EXISTING));
    EXPECT_EQ(how.flags & FILE_FLAG_OVERLAPPED, 0u);
}

// A port left by another program in the worst state for binary frames: every handshake
// and every byte-changing option on, 7E2 at another speed.
DCB messyPortState() {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    dcb.BaudRate = 2400;
    dcb.ByteSize = 7;
    dcb.Parity = EVENPARITY;
    dcb.StopBits = TWOSTOPBITS;
    dcb.fBinary = FALSE;
    dcb.fParity = TRUE;
    dcb.fOutxCtsFlow = TRUE;
    dcb.fOutxDsrFlow = TRUE;
    dcb.fDtrControl = DTR_CONTROL_HANDSHAKE;
    dcb.fDsrSensitivity = TRUE;
    dcb.fTXContinueOnXoff = TRUE;
    dcb.fOutX = TRUE;
    dcb.fInX = TRUE;
    dcb.fErrorChar = TRUE;
    dcb.fNull = TRUE;
    dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
    dcb.fAbortOnError = TRUE;
    dcb.XonLim = 2048;
    dcb.XoffLim = 512;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    dcb.ErrorChar = '?';
    dcb.EofChar = 0x1A;
    dcb.EvtChar = '\n';
    return dcb;
}

TEST(LineSettings, RawEightNOneWithoutAnyHandshake) {
    for (const int rate : {115200, 9600, 57600}) {
        SCOPED_TRACE(rate);
        DCB dcb = messyPortState();
        applyLineSettings(dcb, rate);
        EXPECT_EQ(dcb.BaudRate, static_cast<DWORD>(rate));
        EXPECT_EQ(dcb.ByteSize, 8);
        EXPECT_EQ(dcb.Parity, NOPARITY);
        EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
        EXPECT_TRUE(dcb.fBinary);
        EXPECT_EQ(dcb.fRtsControl, static_cast<DWORD>(RTS_CONTROL_DISABLE));
        EXPECT_EQ(dcb.fDtrControl, static_cast<DWORD>(DTR_CONTROL_DISABLE));
        // Nothing may hold output back, drop, change or swallow a byte.
        EXPECT_FALSE(dcb.fOutxCtsFlow);
        EXPECT_FALSE(dcb.fOutxDsrFlow);
        EXPECT_FALSE(dcb.fDsrSensitivity);
        EXPECT_FALSE(dcb.fTXContinueOnXoff);
        EXPECT_FALSE(dcb.fOutX);
        EXPECT_FALSE(dcb.fInX);
        EXPECT_FALSE(dcb.fNull);
        EXPECT_FALSE(dcb.fErrorChar);
        EXPECT_FALSE(dcb.fParity);
        EXPECT_FALSE(dcb.fAbortOnError);
    }
}

TEST(LineSettings, KeepsWhatItDoesNotSet) {
    const DCB before = messyPortState();
    DCB after = before;
    applyLineSettings(after, 115200);
    EXPECT_EQ(after.DCBlength, before.DCBlength);
    EXPECT_EQ(after.XonLim, before.XonLim);
    EXPECT_EQ(after.XoffLim, before.XoffLim);
    EXPECT_EQ(after.XonChar, before.XonChar);
    EXPECT_EQ(after.XoffChar, before.XoffChar);
    EXPECT_EQ(after.ErrorChar, before.ErrorChar);
    EXPECT_EQ(after.EofChar, before.EofChar);
    EXPECT_EQ(after.EvtChar, before.EvtChar);
}

// The state read back after SetCommState decides the open: a driver that keeps its own
// speed (a USB device's port) is used, one that dropped the byte format or a byte-keeping
// option, or moved the speed elsewhere, is refused.
TEST(LineSettings, CheckTakenLineOpensAPortThatKeepsItsSpeedOnly) {
    DCB before = messyPortState();
    before.ByteSize = 8;
    before.Parity = NOPARITY;
    before.StopBits = ONESTOPBIT;
    before.BaudRate = 9600;
    DCB asked = before;
    applyLineSettings(asked, 115200);
    const auto keptSpeed = [&](DCB taken) {
        taken.BaudRate = before.BaudRate;
        return taken;
    };
    struct Case {
        const char* name;
        DCB taken;
        LineCheck expected;
    };
    std::vector<Case> cases = {
        {"took it all", asked, LineCheck::Taken},
        {"kept its own speed", keptSpeed(asked), LineCheck::OwnSpeed},
    };
    DCB moved = asked;
    moved.BaudRate = 57600;
    cases.push_back({"speed moved elsewhere", moved, LineCheck::SpeedRefused});
    DCB sevenBits = keptSpeed(asked);
    sevenBits.ByteSize = 7;
    cases.push_back({"seven data bits", sevenBits, LineCheck::FormatRefused});
    DCB parity = asked;
    parity.Parity = EVENPARITY;
    cases.push_back({"parity", parity, LineCheck::FormatRefused});
    DCB twoStops = asked;
    twoStops.StopBits = TWOSTOPBITS;
    cases.push_back({"two stop bits", twoStops, LineCheck::FormatRefused});
    DCB xonXoff = asked;
    xonXoff.fInX = TRUE;
    cases.push_back({"XON/XOFF stayed", xonXoff, LineCheck::FormatRefused});
    DCB nulls = asked;
    nulls.fNull = TRUE;
    cases.push_back({"zero bytes stripped", nulls, LineCheck::FormatRefused});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(checkTakenLine(before, asked, c.taken), c.expected);
    }
}

TEST(LineSettings, TotalTimeoutsOnlyAndNeverAllZero) {
    const struct {
        int readMs;
        int writeMs;
        DWORD readConstant;
        DWORD writeConstant;
    } cases[] = {
        {10000, 0, 10000, longestPortWaitMs},  // first wait of a download
        {15000, 0, 15000, longestPortWaitMs},
        {1000, 1000, 1000, 1000},
        {50000, 0, 50000, longestPortWaitMs},  // after the upload's answer, SPEED 10
        {0, 0, longestPortWaitMs, longestPortWaitMs},
        {-5, 1, longestPortWaitMs, 1},
        {1, 250, 1, 250},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.readMs) + "/" + std::to_string(c.writeMs));
        const COMMTIMEOUTS timeouts = commTimeoutsFor(c.readMs, c.writeMs);
        EXPECT_EQ(timeouts.ReadIntervalTimeout, 0u);
        EXPECT_EQ(timeouts.ReadTotalTimeoutMultiplier, 0u);
        EXPECT_EQ(timeouts.WriteTotalTimeoutMultiplier, 0u);
        EXPECT_EQ(timeouts.ReadTotalTimeoutConstant, c.readConstant);
        EXPECT_EQ(timeouts.WriteTotalTimeoutConstant, c.writeConstant);
    }
}

}  // namespace
}  // namespace vx20
