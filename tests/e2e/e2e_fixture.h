#pragma once
// The PC's transfers against the box emulator over a pseudo-terminal: the emulator runs on
// the master side in its own thread (a box::BoxSession), the transfer under test uses the
// termios link on the slave side in the test thread, just as vx20 and vx20-box meet on a
// real machine.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>

#include "box/box_image.h"
#include "box/box_session.h"
#include "platform/posix/serial_port.h"
#include "port/priorities.h"
#include "support/recording_window.h"
#include "support/temp_dir.h"
#include "transfer/transfer_context.h"
#include "transfer/transfer_outcome.h"

namespace vx20::e2e {

inline constexpr int kBaud = 115200;  // the pty stores the speed, it does not enforce it
inline constexpr std::uint32_t kPacketLength = 2048;  // a full data packet is 2069 bytes
inline constexpr auto kTestBound =
    std::chrono::seconds(60);  // a transfer that takes longer is cancelled

using Transfer = std::function<TransferOutcome(TransferContext&)>;

// The PC's side of a run: the box's session (its pseudo-terminal keeps a handle on the port,
// so bytes never meet an unprepared port and the box never sees a hang-up between two opens),
// the termios link the transfer opens on it, and what the transfer reports to.
class PcRig {
  public:
    PcRig() {
        std::string error;
        if (!box.open(box::BoxSession::PortHold::Held, error)) {
            throw std::runtime_error(error);
        }
        settings.Port = box.portName();
        settings.BAUD_RATE = kBaud;
        settings.SPEED = 1;
        settings.packetLengthOverride = kPacketLength;
    }
    ~PcRig() { box.stop(); }
    PcRig(const PcRig&) = delete;
    PcRig& operator=(const PcRig&) = delete;

    // Runs `transfer` (on `on`, else on `context`) on this thread under the session's
    // watchdog: past `bound` the test fails with `overrunText`, the transfer is cancelled
    // and the box told to stop.
    TransferOutcome runWatched(std::chrono::steady_clock::duration bound,
                               const std::string& overrunText, const Transfer& transfer,
                               TransferContext* on = nullptr) {
        const box::Watchdog watchdog = box.watch(bound, [this, overrunText] {
            ADD_FAILURE() << overrunText;
            state.cancelRequested.store(1);
        });
        return transfer(on != nullptr ? *on : context);
    }

    // The port's own descriptor, for checks of what a link set on it.
    int portFd() { return static_cast<int>(box.pty().portHandle()); }

    test::TempDir dir;
    box::BoxSession box;
    PosixSerialLink link;
    test::RecordingWindow window;
    test::CountingPump pump;
    NoPriorities priorities;
    Settings settings;
    TransferState state;
    TransferContext context{link, window, pump, priorities, settings, state};
};

class EndToEnd : public ::testing::Test, public PcRig {
  protected:
    // Runs `play` with the emulator's link on the pty master in its own thread.
    void startBox(box::BoxSession::Play play) { box.start(std::move(play)); }

    // Runs the PC's transfer, cancelling it (and stopping the box) past the test bound, then
    // waits for the box to finish its side.
    TransferOutcome runPc(const Transfer& transfer) {
        const TransferOutcome result =
            runWatched(kTestBound, "the transfer took too long; cancelled", transfer);
        box.finish(kTestBound);
        return result;
    }

    static box::Bytes fileBytes(const std::string& path) {
        return box::readWholeFile(path).value_or(box::Bytes{});
    }
};

}  // namespace vx20::e2e
