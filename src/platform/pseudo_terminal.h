#pragma once
// A pseudo-terminal standing in for a serial cable: the box emulator plays the box on one
// side ("the box side"), the PC program opens the other ("the port", by portName()) as its
// serial port. Tests also write and read the box side themselves.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "port/serial_link.h"

namespace vx20::platform {

class PseudoTerminal {
  public:
    // Whether the pseudo-terminal keeps a handle of its own on the port. Held, bytes
    // written to the box side before a link opens the port are neither echoed nor
    // altered, and the box side never sees a hang-up between two opens of the port
    // (tests). Released, the box side can see the PC program come and go (waitForPeer).
    enum class PortHold { Released, Held };

    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // Creates the pair, both sides raw 8N1. False with `error` on failure.
    bool open(PortHold hold, std::string& error);

    // Also names the port `linkPath` (a symbolic link), removed again by close().
    bool addName(const std::string& linkPath, std::string& error);

    // What the PC program gives as its port name.
    const std::string& portName() const;

    // The box side as a serial link (raw, reads and writes with time-outs); the
    // pseudo-terminal no longer closes it. Null when there is none.
    std::unique_ptr<SerialLink> takeBoxSide();

    // Waits, a look every `poll`, until a program has the port open (`open` true) or every
    // program has closed it. False when `stop` was set first or `limit` (when not zero) ran
    // out. The box side must be open, here or in the link takeBoxSide() gave.
    bool waitForPeer(bool open, const std::atomic<bool>& stop,
                     std::chrono::microseconds poll = std::chrono::milliseconds(100),
                     std::chrono::milliseconds limit = std::chrono::milliseconds::zero()) const;

    // The cable pulled: closes the box side (unless taken); the port then sees a hang-up.
    void closeBoxSide();
    // Closes the pseudo-terminal's own handle on the port (PortHold::Held).
    void releasePort();

    // Writes all of `bytes` to the box side within `timeoutMs`; the count written.
    std::size_t writeBoxSide(const std::vector<std::uint8_t>& bytes, int timeoutMs);
    // Reads from the box side until `count` bytes came or `timeoutMs` ran out; what came
    // (fewer bytes on a time-out or a hang-up).
    std::vector<std::uint8_t> readBoxSide(std::size_t count, int timeoutMs);

    // The system's handles of the two sides (descriptors on POSIX), -1 when closed: for
    // tests that check what a link set on the port. The box side's stays known once taken.
    std::intptr_t boxSideHandle() const;
    std::intptr_t portHandle() const;

    // Closes both sides (the box side unless taken) and removes the added name.
    void close();

  private:
    struct Handles;
    std::unique_ptr<Handles> handles_;
};

}  // namespace vx20::platform
