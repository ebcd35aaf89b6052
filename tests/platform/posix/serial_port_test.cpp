// The termios link over real pseudo-terminals: opening, exclusive use, line settings and
// the failures open reports.
#include "platform/posix/serial_port.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <string>

#include "support/pty_pair.h"
#include "support/temp_dir.h"

namespace vx20 {
namespace {

using test::PtyPair;

// While the first link holds the pty, a second link's open fails with the system's busy text and
// stays closed; after the first closes, the same second object opens it.
TEST(PosixSerialLinkOpen, SecondOpenFailsUntilTheFirstCloses) {
    PtyPair pty;
    PosixSerialLink first;
    PosixSerialLink second;
    ASSERT_EQ(first.open(pty.portName(), 115200), OpenStatus::Ok);

    EXPECT_EQ(second.open(pty.portName(), 115200), OpenStatus::CannotOpen);
    EXPECT_EQ(second.lastErrorText(), "Device or resource busy");
    EXPECT_FALSE(second.isOpen());
    EXPECT_TRUE(first.isOpen());
    // The refused opener leaves the holder's exclusive use in place.
    int exclusive = 0;
    // TIOCGEXCL reads the exclusive flag through the test's own descriptor; 1 shows the refused
    // open did not clear it.
    ASSERT_EQ(ioctl(pty.portFd(), TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1);

    first.close();
    first.close();  // harmless twice
    // A successful open clears the reason left by the earlier refusal.
    EXPECT_EQ(second.open(pty.portName(), 115200), OpenStatus::Ok);
    EXPECT_EQ(second.lastErrorText(), "");
}

// An open link belongs to the transfer that opened it: a second open, of the same port or
// another, is refused and must not close it under that transfer.
TEST(PosixSerialLinkOpen, ASecondOpenOfAnOpenLinkIsRefusedAndLeavesItOpen) {
    PtyPair pty;
    PtyPair other;
    PosixSerialLink link;
    ASSERT_EQ(link.open(pty.portName(), 115200), OpenStatus::Ok);
    for (const std::string& port : {pty.portName(), other.portName()}) {
        SCOPED_TRACE(port);
        // Whether the port is the same pty or another, the refusal names the link as open already
        // and keeps its descriptor.
        EXPECT_EQ(link.open(port, 115200), OpenStatus::CannotOpen);
        EXPECT_NE(link.lastErrorText().find("open already"), std::string::npos)
            << link.lastErrorText();
        EXPECT_TRUE(link.isOpen());
    }
    link.setTimeouts(1000, 1000);
    // The byte arriving on the first pty shows the refused opens did not move the link.
    EXPECT_EQ(link.writeByte(0x17), 1u);
    EXPECT_EQ(pty.readBoxSide(1, 1000), std::vector<std::uint8_t>{0x17}) << "still the first port";
}

TEST(PosixSerialLinkOpen, SetsRaw8N1AtTheConfiguredSpeed) {
    for (const int baudRate : {9600, 115200}) {
        SCOPED_TRACE(baudRate);
        PtyPair pty;
        PosixSerialLink link;
        ASSERT_EQ(link.open(pty.portName(), baudRate), OpenStatus::Ok);

        termios port{};
        ASSERT_EQ(tcgetattr(pty.portFd(), &port), 0);
        const speed_t expected = baudRate == 9600 ? B9600 : B115200;
        EXPECT_EQ(cfgetospeed(&port), expected);
        EXPECT_EQ(cfgetispeed(&port), expected);
        // CS8 without parity, CSTOPB or CRTSCTS is 8N1; the flag checks after it mean no byte is
        // translated, echoed, stripped or held back for a line.
        EXPECT_EQ(port.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_EQ(port.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
        EXPECT_EQ(port.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
        EXPECT_EQ(port.c_iflag & (IXON | IXOFF | IXANY | ICRNL | ISTRIP), 0u);
        EXPECT_EQ(port.c_lflag & (ICANON | ECHO | ISIG), 0u);
        EXPECT_EQ(port.c_oflag & OPOST, 0u);
    }
}

TEST(PosixSerialLinkOpen, FailuresSayWhyAndLeaveNothingOpen) {
    test::TempDir dir;
    // A regular file opens but is no terminal, so the failure comes one step later, when its state
    // is read.
    const std::string notATerminal = dir.write("plain-file", "x");
    PtyPair pty;
    const struct {
        const char* name;
        std::string port;
        int baudRate;
        OpenStatus status;
        std::string reasonPart;
    } cases[] = {
        {"unknown name", "LPT1", 115200, OpenStatus::CannotOpen, "\"LPT1\" is not a known port"},
        {"missing device", "/dev/vx20-no-such-port", 115200, OpenStatus::CannotOpen,
         "No such file or directory"},
        {"not a terminal", notATerminal, 115200, OpenStatus::CannotGetState,
         "Inappropriate ioctl for device"},
        {"speed the system cannot set", pty.portName(), 12345, OpenStatus::CannotSetState,
         "12345 baud"},
        {"zero speed", pty.portName(), 0, OpenStatus::CannotSetState, "0 baud"},
    };
    // After every failure the link is closed: a read reports failed and a write sends no byte.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PosixSerialLink link;
        EXPECT_EQ(link.open(c.port, c.baudRate), c.status);
        EXPECT_NE(link.lastErrorText().find(c.reasonPart), std::string::npos)
            << link.lastErrorText();
        EXPECT_FALSE(link.isOpen());
        std::uint8_t byte = 0;
        EXPECT_TRUE(link.readByte(byte).failed);
        EXPECT_EQ(link.writeByte(0x17), 0u);
    }
    // The refused speed left the port free.
    PosixSerialLink link;
    // 12345 and 0 fail after the pty was opened; this open shows that the descriptor and its
    // exclusive use were let go.
    EXPECT_EQ(link.open(pty.portName(), 115200), OpenStatus::Ok);
}

TEST(PosixSerialLinkOpen, BytesPassUnchangedBothWays) {
    PtyPair pty;
    PosixSerialLink link;
    ASSERT_EQ(link.open(pty.portName(), 115200), OpenStatus::Ok);
    link.setTimeouts(1000, 1000);
    // Every byte value, including CR, LF, XON/XOFF, and the control bytes of the protocol.
    std::vector<std::uint8_t> all(256);
    for (int i = 0; i < 256; ++i) {
        all[i] = static_cast<std::uint8_t>(i);
    }
    EXPECT_EQ(link.writeBlock(all.data(), all.size()), all.size());
    EXPECT_EQ(pty.readBoxSide(all.size(), 1000), all);

    ASSERT_EQ(pty.writeBoxSide(all, 1000), all.size());
    std::vector<std::uint8_t> got(all.size());
    // readBlock must gather all 256 bytes within its 1000 ms timeout without reporting failure.
    const ReadResult result = link.readBlock(got.data(), got.size());
    EXPECT_EQ(result.count, all.size());
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(got, all);
}

TEST(PosixSerialLinkOpen, AdoptedMasterTalksToTheOpenedPort) {
    PtyPair pty;
    PosixSerialLink pc;
    ASSERT_EQ(pc.open(pty.portName(), 115200), OpenStatus::Ok);
    // takeBoxSide hands the pty master over as a link, so both ends are driven through the same
    // read and write calls.
    auto box = pty.takeBoxSide();
    ASSERT_NE(box, nullptr);
    pc.setTimeouts(1000, 1000);
    box->setTimeouts(1000, 1000);

    // 2069 bytes framed by 0x02 and 0x03 go across in one writeBlock and arrive whole through one
    // readBlock.
    std::vector<std::uint8_t> packet(2069, 0xA5);
    packet.front() = 0x02;
    packet.back() = 0x03;
    EXPECT_EQ(box->writeBlock(packet.data(), packet.size()), packet.size());
    std::vector<std::uint8_t> got(packet.size());
    EXPECT_EQ(pc.readBlock(got.data(), got.size()).count, packet.size());
    EXPECT_EQ(got, packet);

    EXPECT_EQ(pc.writeByte(0x06), 1u);
    std::uint8_t answer = 0;
    EXPECT_EQ(box->readByte(answer).count, 1u);
    EXPECT_EQ(answer, 0x06);

    // The PC closes the port: the box side sees the line go.
    pc.close();
    // With the test's own port descriptor released too, no slave end stays open, so the master's
    // read fails with no bytes instead of waiting out its timeout.
    pty.releasePort();
    const ReadResult gone = box->readByte(answer);
    EXPECT_TRUE(gone.failed);
    EXPECT_EQ(gone.count, 0u);
}

}  // namespace
}  // namespace vx20
