#pragma once
// One case of the fault matrix: the box emulator on a pseudo-terminal (a box::BoxSession,
// playing through a FaultyBoxLink), and the PC's transfer on the slave side through the real
// termios link. Every case is bounded: past `kCaseBound` the transfer is cancelled and the
// case fails.

#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "box/box_image.h"
#include "box/box_receiver.h"
#include "box/box_sender.h"
#include "e2e/e2e_fixture.h"
#include "e2e/faulty_line.h"

namespace vx20::e2e {

inline constexpr auto kCaseBound = std::chrono::seconds(10);  // longest one case may run
inline constexpr int kRigBaud = kBaud;                        // stored by the pty, not enforced

// Frames the box writes before partition `p` of `image` begins (headers included): where
// BoxWrites::frames stands then.
inline int framesBefore(const box::BoxImage& image, std::size_t p) {
    int frames = 0;
    for (std::size_t i = 0; i < p; ++i) {
        frames += static_cast<int>(image.partitions[i].frames.size());
    }
    return frames;
}

class FaultRig : public PcRig {
  public:
    FaultRig() {
        pump.onPump = [this](int) { pcWaiting.store(true); };
    }
    ~FaultRig() { stopBox(); }

    // The box hands out `image` (a download), with `fault` on its line.
    void startSender(const box::BoxImage& image, BoxFault fault, box::SenderConfig config = {}) {
        faulty_ = std::make_unique<FaultyBoxLink>(box.boxSide(), std::move(fault), box.stopFlag());
        box.start(
            [this, &image, config](SerialLink& line, const std::atomic<bool>* stop) {
                sent = box::BoxSender(image, config).run(line, stop);
            },
            {.line = faulty_.get()});
    }

    // The box takes an upload, with `fault` on its line.
    void startReceiver(BoxFault fault, box::ReceiverConfig config = {}) {
        faulty_ = std::make_unique<FaultyBoxLink>(box.boxSide(), std::move(fault), box.stopFlag());
        box.start(
            [this, config](SerialLink& line, const std::atomic<bool>* stop) {
                received = box::BoxReceiver(config).run(line, stop);
            },
            {.line = faulty_.get()});
    }

    // No box answers; `afterMs` into the PC's first wait the cable is pulled.
    void pullCableWhileWaiting(int afterMs) {
        box.start([this, afterMs](SerialLink& line, const std::atomic<bool>* stop) {
            while (!pcWaiting.load() && !stop->load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
            pulledAt_ = std::chrono::steady_clock::now();
            line.close();
            pulled_.store(true);
        });
    }

    // Runs the PC's transfer under the watchdog, then stops the box and waits for it.
    TransferOutcome run(const Transfer& transfer, TransferContext* on = nullptr) {
        const TransferOutcome result = runWatched(
            kCaseBound, "the transfer did not end in time; cancelled",
            [&](TransferContext& t) {
                const TransferOutcome ended = transfer(t);
                endedAt_ = std::chrono::steady_clock::now();
                return ended;
            },
            on);
        stopBox();
        return result;
    }

    void stopBox() { box.stop(); }

    bool faultStruck() const {
        return pulled_.load() || (faulty_ != nullptr && faulty_->struck.load());
    }

    // From the moment the fault struck to the end of the transfer.
    std::chrono::steady_clock::duration sinceFault() const {
        if (pulled_.load()) {
            return endedAt_ - pulledAt_;
        }
        if (faulty_ != nullptr && faulty_->struck.load()) {
            return endedAt_ - faulty_->struckAt;
        }
        return std::chrono::steady_clock::duration::max();
    }

    // The transfer let go of the port: the link is closed, no descriptor of this process but
    // the pair's own is on the device, its lock is free, and while the cable is still there a
    // new open succeeds.
    void expectPortFree() {
        EXPECT_FALSE(link.isOpen());
        int onDevice = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code error;
            // A hung-up device reads as "PATH (deleted)".
            const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
            if (target == box.portName() || target == box.portName() + " (deleted)") {
                ++onDevice;
            }
        }
        EXPECT_EQ(onDevice, 1) << "descriptors on " << box.portName();
        ASSERT_GE(portFd(), 0);
        EXPECT_EQ(flock(portFd(), LOCK_EX | LOCK_NB), 0) << "the port is still locked";
        flock(portFd(), LOCK_UN);
        if (std::filesystem::exists(box.portName())) {
            PosixSerialLink again;
            EXPECT_EQ(again.open(box.portName(), kRigBaud), OpenStatus::Ok)
                << again.lastErrorText();
        }
    }

    std::atomic<bool> pcWaiting{false};  // the PC has pumped once: its port is open
    box::SendRecord sent;
    box::ReceiveRecord received;

  private:
    std::unique_ptr<FaultyBoxLink> faulty_;
    std::atomic<bool> pulled_{false};
    std::chrono::steady_clock::time_point pulledAt_{};
    std::chrono::steady_clock::time_point endedAt_{};
};

}  // namespace vx20::e2e
