#pragma once
// The emulated box on a new pseudo-terminal, played on a thread of its own: it waits until
// the PC program has opened the port, then serves one download or takes one upload.

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "box/box_image.h"
#include "box/box_receiver.h"
#include "box/box_sender.h"
#include "platform/pseudo_terminal.h"

namespace vx20::bench {

class BoxSession {
  public:
    BoxSession() = default;
    ~BoxSession();
    BoxSession(const BoxSession&) = delete;
    BoxSession& operator=(const BoxSession&) = delete;

    // Creates the pseudo-terminal; false with `error` on failure.
    bool create(std::string& error);
    const std::string& portPath() const { return pty_.portName(); }

    // Starts the box's thread: a download served from `image`, or an upload taken.
    void serveDownload(const box::BoxImage& image, const box::SenderConfig& config);
    void takeUpload(const box::ReceiverConfig& config);

    // Waits for the box to finish (or gives up on it after `limitMs`, stopping it).
    void finish(int limitMs);

    std::optional<box::SendRecord> sent;
    std::optional<box::ReceiveRecord> received;

  private:
    static void sharpenTiming();
    bool waitForPeer();

    platform::PseudoTerminal pty_;
    std::unique_ptr<SerialLink> link_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

}  // namespace vx20::bench
