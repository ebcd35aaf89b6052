#pragma once
// One case of the fault matrix: a pseudo-terminal, the box emulator on its master side (in
// a thread, behind a FaultyBoxLink), and the PC's transfer on the slave side through the
// real termios link. Every case is bounded: past `kCaseBound` the transfer is cancelled and
// the case fails.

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
#include "e2e/faulty_line.h"
#include "platform/posix/serial_port.h"
#include "port/priorities.h"
#include "support/bounded_run.h"
#include "support/pty_pair.h"
#include "support/recording_window.h"
#include "support/temp_dir.h"
#include "transfer/transfer_context.h"
#include "transfer/transfer_outcome.h"

namespace vx20::e2e {

inline constexpr auto kCaseBound = std::chrono::seconds(10);  // longest one case may run
inline constexpr int kRigBaud = 115200;                       // stored by the pty, not enforced
inline constexpr std::uint32_t kRigPacketLength = 2048;       // full data packets: 2069 bytes

// A generated image: `counts` are the count bytes of the five headers.
inline box::BoxImage generatedImage(std::array<std::uint8_t, 5> counts, std::uint32_t seed) {
    box::ImageRecipe recipe;
    recipe.counts = counts;
    recipe.packetLength = kRigPacketLength;
    recipe.seed = seed;
    std::string error;
    auto image = box::generateImage(recipe, error);
    EXPECT_TRUE(image) << error;
    return image.value_or(box::BoxImage{});
}

class FaultRig {
  public:
    FaultRig() {
        settings.Port = pty.portName();
        settings.BAUD_RATE = kRigBaud;
        settings.SPEED = 1;
        settings.packetLengthOverride = kRigPacketLength;
        pump.onPump = [this](int) { pcWaiting.store(true); };
    }
    ~FaultRig() { stopBox(); }
    FaultRig(const FaultRig&) = delete;
    FaultRig& operator=(const FaultRig&) = delete;

    // The box hands out `image` (a download), with `fault` on its line.
    void startSender(const box::BoxImage& image, BoxFault fault, box::SenderConfig config = {}) {
        boxLink_ = pty.takeBoxSide();
        faulty_ = std::make_unique<FaultyBoxLink>(*boxLink_, std::move(fault), &boxStop);
        boxThread_ = std::thread([this, &image, config] {
            sent = box::BoxSender(image, config).run(*faulty_, &boxStop);
        });
    }

    // The box takes an upload, with `fault` on its line.
    void startReceiver(BoxFault fault, box::ReceiverConfig config = {}) {
        boxLink_ = pty.takeBoxSide();
        faulty_ = std::make_unique<FaultyBoxLink>(*boxLink_, std::move(fault), &boxStop);
        boxThread_ = std::thread(
            [this, config] { received = box::BoxReceiver(config).run(*faulty_, &boxStop); });
    }

    // No box answers; `afterMs` into the PC's first wait the cable is pulled.
    void pullCableWhileWaiting(int afterMs) {
        boxThread_ = std::thread([this, afterMs] {
            while (!pcWaiting.load() && !boxStop.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
            pulledAt_ = std::chrono::steady_clock::now();
            pty.closeBoxSide();
            pulled_.store(true);
        });
    }

    // Runs the PC's transfer under the watchdog, then stops the box and waits for it.
    TransferOutcome run(const std::function<TransferOutcome(TransferContext&)>& transfer,
                        TransferContext* on = nullptr) {
        const TransferOutcome result = test::runBounded(
            kCaseBound, "the transfer did not end in time; cancelled",
            [this] {
                state.cancelRequested.store(1);
                boxStop.store(true);
            },
            [&] {
                const TransferOutcome ended = transfer(on != nullptr ? *on : context);
                endedAt_ = std::chrono::steady_clock::now();
                return ended;
            });
        stopBox();
        return result;
    }

    void stopBox() {
        boxStop.store(true);
        if (boxThread_.joinable()) {
            boxThread_.join();
        }
    }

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
            if (target == pty.portName() || target == pty.portName() + " (deleted)") {
                ++onDevice;
            }
        }
        EXPECT_EQ(onDevice, 1) << "descriptors on " << pty.portName();
        ASSERT_GE(pty.portFd(), 0);
        EXPECT_EQ(flock(pty.portFd(), LOCK_EX | LOCK_NB), 0) << "the port is still locked";
        flock(pty.portFd(), LOCK_UN);
        if (std::filesystem::exists(pty.portName())) {
            PosixSerialLink again;
            EXPECT_EQ(again.open(pty.portName(), kRigBaud), OpenStatus::Ok)
                << again.lastErrorText();
        }
    }

    test::TempDir dir;
    test::PtyPair pty;
    PosixSerialLink link;
    test::RecordingWindow window;
    test::CountingPump pump;
    NoPriorities priorities;
    Settings settings;
    TransferState state;
    TransferContext context{link, window, pump, priorities, settings, state};
    std::atomic<bool> boxStop{false};
    std::atomic<bool> pcWaiting{false};  // the PC has pumped once: its port is open
    box::SendRecord sent;
    box::ReceiveRecord received;

  private:
    std::unique_ptr<SerialLink> boxLink_;
    std::unique_ptr<FaultyBoxLink> faulty_;
    std::thread boxThread_;
    std::atomic<bool> pulled_{false};
    std::chrono::steady_clock::time_point pulledAt_{};
    std::chrono::steady_clock::time_point endedAt_{};
};

}  // namespace vx20::e2e
