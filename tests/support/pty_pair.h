#pragma once
// A pseudo-terminal pair standing in for a serial cable in tests.
//
// The slave side is the "serial port": open slavePath() with PosixSerialLink as a port
// name (it holds "/"). The master side is the other end of the cable: write to it what
// the box sends, read from it what the PC sent, or hand it to a box emulator with
// PosixSerialLink::adoptDescriptor(pty.takeMaster()). closeMaster() pulls the cable: the
// slave side then sees a hang-up on its next read.
//
// The pair keeps a descriptor of the slave open itself, set raw at once, so that bytes
// written to the master before the link opens are neither echoed nor altered and the
// master side never sees a hang-up between two opens of the port. Its settings are the
// port's settings: slaveFd() lets a test check what the link set.
//
//     vx20::test::PtyPair pty;
//     vx20::PosixSerialLink link;
//     ASSERT_EQ(link.open(pty.slavePath(), 115200), vx20::OpenStatus::Ok);
//     pty.writeMaster({0x17}, 1000);            // the box says ETB
//     auto sent = pty.readMaster(1, 1000);      // what the PC answered

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vx20::test {

class PtyPair {
  public:
    // Throws std::system_error when no pseudo-terminal can be had.
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& slavePath() const { return slavePath_; }
    int masterFd() const { return master_; }  // -1 once closed or taken
    int slaveFd() const { return slave_; }    // -1 once released

    // The cable pulled: closes the master side.
    void closeMaster();
    // Hands the master descriptor over (for adoptDescriptor); the pair no longer closes it.
    int takeMaster();
    // Closes the pair's own slave descriptor, so that the master sees a hang-up once the
    // link closes the port too.
    void releaseSlave();

    // Writes all of `bytes` to the master within `timeoutMs`; returns the count written.
    std::size_t writeMaster(const std::vector<std::uint8_t>& bytes, int timeoutMs);
    // Reads from the master until `count` bytes came or `timeoutMs` ran out; returns what
    // came (fewer bytes on a time-out or a hang-up).
    std::vector<std::uint8_t> readMaster(std::size_t count, int timeoutMs);

  private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};

}  // namespace vx20::test
