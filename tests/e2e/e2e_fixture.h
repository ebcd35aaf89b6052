#pragma once
// The PC's transfers against the box emulator over a pseudo-terminal: the emulator runs on
// the master side in its own thread, the transfer under test uses the termios link on the
// slave side in the test thread, just as vx20 and vx20-box meet on a real machine.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "box/box_image.h"
#include "platform/posix/serial_port.h"
#include "port/priorities.h"
#include "support/bounded_run.h"
#include "support/pty_pair.h"
#include "support/recording_window.h"
#include "support/temp_dir.h"
#include "transfer/transfer_context.h"
#include "transfer/transfer_outcome.h"

namespace vx20::e2e {

inline constexpr int kBaud = 115200;  // the pty stores the speed, it does not enforce it
inline constexpr std::uint32_t kPacketLength = 2048;  // a full data packet is 2069 bytes
inline constexpr auto kTestBound =
    std::chrono::seconds(60);  // a transfer that takes longer is cancelled

class EndToEnd : public ::testing::Test {
  protected:
    EndToEnd() {
        settings.Port = pty.portName();
        settings.BAUD_RATE = kBaud;
        settings.SPEED = 1;
        settings.packetLengthOverride = kPacketLength;
    }

    ~EndToEnd() override {
        boxStop.store(true);
        if (boxThread.joinable()) {
            boxThread.join();
        }
    }

    // Runs `play` with the emulator's link on the pty master in its own thread.
    void startBox(std::function<void(SerialLink&, const std::atomic<bool>*)> play) {
        boxThread = std::thread([this, play = std::move(play)] {
            auto boxLink = pty.takeBoxSide();
            play(*boxLink, &boxStop);
        });
    }

    // Runs the PC's transfer, cancelling it (and stopping the box) past the test bound, then
    // waits for the box to finish its side.
    TransferOutcome runPc(const std::function<TransferOutcome(TransferContext&)>& transfer) {
        const TransferOutcome result = test::runBounded(
            kTestBound, "the transfer took too long; cancelled",
            [this] {
                state.cancelRequested.store(1);
                boxStop.store(true);
            },
            [&] { return transfer(context); });
        if (boxThread.joinable()) {
            boxThread.join();
        }
        return result;
    }

    static box::Bytes fileBytes(const std::string& path) {
        return box::readWholeFile(path).value_or(box::Bytes{});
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
    std::thread boxThread;
};

}  // namespace vx20::e2e
