#pragma once
// A pseudo-terminal standing in for a serial cable in tests: the platform's PseudoTerminal,
// opened at once with its own handle on the port (see PortHold::Held).
//
// The port side is the "serial port": open portName() with a serial link. The box side is
// the other end of the cable: write to it what the box sends, read from it what the PC
// sent, or take it as a link with takeBoxSide(). closeBoxSide() pulls the cable: the port
// then sees a hang-up on its next read. portHandle() lets a test check what the link set
// on the port. A test that plays the box emulator on the other end uses box::BoxSession,
// which holds such a pseudo-terminal and the box's thread.
//
//     vx20::test::PtyPair pty;
//     vx20::PosixSerialLink link;
//     ASSERT_EQ(link.open(pty.portName(), 115200), vx20::OpenStatus::Ok);
//     pty.writeBoxSide({0x17}, 1000);            // the box says ETB
//     auto sent = pty.readBoxSide(1, 1000);      // what the PC answered

#include "platform/pseudo_terminal.h"

namespace vx20::test {

class PtyPair : public platform::PseudoTerminal {
  public:
    // Throws std::system_error when no pseudo-terminal can be had.
    PtyPair();

    // The port's descriptor, for checks of what a link set; -1 once released.
    int portFd() const { return static_cast<int>(portHandle()); }
};

}  // namespace vx20::test
