#pragma once
// The emulated box on a new pseudo-terminal: the pseudo-terminal, the box's end of it as a
// serial link, and, when the box plays beside the PC program, the thread it plays on with
// the flag that stops it. The PC program (vx20, or a transfer of this process) opens
// portName() as its serial port.
//
//     box::BoxSession box;
//     box.open(box::BoxSession::PortHold::Released, error);
//     box.serveDownload(image, {}, {.awaitPeer = true});
//     ... the PC downloads from box.portName() ...
//     box.finish(std::chrono::seconds(10));
//     if (box.sent && box.sent->completed) ...

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "box/box_image.h"
#include "box/box_receiver.h"
#include "box/box_sender.h"
#include "box/watchdog.h"
#include "platform/pseudo_terminal.h"

namespace vx20::box {

// How the box's thread begins.
struct BoxStart {
    // The line the box plays through: a link around boxSide() (one that adds faults or can
    // be cut); none: boxSide() itself.
    SerialLink* line = nullptr;
    // Begin only once a program has opened the port, looking every `peerPoll`; past
    // `peerLimit` (when not zero) give up without playing.
    bool awaitPeer = false;
    std::chrono::microseconds peerPoll = std::chrono::milliseconds(5);
    std::chrono::milliseconds peerLimit = std::chrono::milliseconds::zero();
    // Called first on the box's thread (a benchmark sharpens the thread's timing here).
    std::function<void()> onThread = nullptr;
};

class BoxSession {
  public:
    using PortHold = platform::PseudoTerminal::PortHold;
    // What the box plays: reads and writes `line` until done or `stop` is set.
    using Play = std::function<void(SerialLink& line, const std::atomic<bool>* stop)>;

    BoxSession() = default;
    // Stops the box, then closes the pseudo-terminal.
    ~BoxSession();
    BoxSession(const BoxSession&) = delete;
    BoxSession& operator=(const BoxSession&) = delete;

    // Creates the pseudo-terminal (see PortHold) and takes its box side, in place of any
    // earlier one; false with `error`.
    bool open(PortHold hold, std::string& error);
    // What the PC program gives as its port.
    const std::string& portName() const { return pty_.portName(); }
    // The pseudo-terminal itself: its added name, its handles, its cable to pull.
    platform::PseudoTerminal& pty() { return pty_; }
    // The box's end of the line; valid once open.
    SerialLink& boxSide() { return *boxSide_; }

    // Plays `play` on a thread of its own.
    void start(Play play, BoxStart how = {});
    // The same, playing a box that hands out `image` (kept alive by the caller) or takes an
    // upload; what it did lands in `sent` or `received` once it has ended.
    void serveDownload(const BoxImage& image, SenderConfig config, BoxStart how = {});
    void takeUpload(ReceiverConfig config, BoxStart how = {});
    std::optional<SendRecord> sent;
    std::optional<ReceiveRecord> received;

    // Whether the box has begun to play (its PC came), and whether its play has ended.
    bool began() const { return began_.load(); }
    bool done() const;

    // Tells the box to stop; it ends at its next look at the flag. Safe from any thread.
    void requestStop() { stop_.store(true); }
    // That flag, for a line around boxSide() that waits on its own (a stalled box).
    const std::atomic<bool>* stopFlag() const { return &stop_; }
    // Gives a box that has begun up to `limit` to end by itself (one still waiting for its PC
    // is not waited for), then stops it and waits for its thread. Whether it ended by itself.
    bool finish(std::chrono::milliseconds limit);
    // Stops the box at once and waits for its thread.
    void stop() { finish(std::chrono::milliseconds::zero()); }

    // A bound on the PC's side: past `bound`, `onOverrun` (which must make the PC's side end)
    // is called and the box told to stop.
    Watchdog watch(std::chrono::steady_clock::duration bound, std::function<void()> onOverrun);

  private:
    platform::PseudoTerminal pty_;
    std::unique_ptr<SerialLink> boxSide_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> began_{false};
    mutable std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    std::thread thread_;
};

}  // namespace vx20::box
