#pragma once
// The pseudo-terminal the vx20-box tool plays the box on: the tool keeps the master, the PC
// program opens the slave as its serial port. Optionally a fixed symbolic link names the
// slave; it is removed again when the pty is closed.

#include <atomic>
#include <string>

namespace vx20::box {

class PtyEndpoint {
  public:
    PtyEndpoint() = default;
    ~PtyEndpoint();
    PtyEndpoint(const PtyEndpoint&) = delete;
    PtyEndpoint& operator=(const PtyEndpoint&) = delete;

    // Creates the pair, sets the slave raw (8N1, no echo), and makes `linkPath` (if not
    // empty) a symbolic link to the slave. False with `error` on failure.
    bool create(const std::string& linkPath, std::string& error);

    // The master descriptor, handed over to a link; the endpoint no longer closes it.
    int releaseMaster();
    int master() const { return master_; }
    const std::string& slavePath() const { return slavePath_; }

    // Waits, a tick at a time, until the slave is open (`open` true) or closed by every
    // program that had it. False when `stop` was set first.
    bool waitForPeer(int masterFd, bool open, const std::atomic<bool>& stop) const;

    // Closes the master (unless released) and removes the symbolic link.
    void close();

  private:
    int master_ = -1;
    std::string slavePath_;
    std::string linkPath_;
};

}  // namespace vx20::box
