// The termios link's reads against the clock, over real pseudo-terminals: a read ends the
// moment its bytes are there, a silent line ends it at the time-out, a pulled cable
// fails it at once, and the interruptible link's idle pump on top changes none of that.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/posix/serial_port.h"
#include "port/interruptible_link.h"
#include "support/pty_pair.h"
#include "support/recording_window.h"

namespace vx20 {
namespace {

using test::PtyPair;
using Clock = std::chrono::steady_clock;

// Slack for a machine busy with other builds: a wait may end this much late, never early.
constexpr auto lateSlack = std::chrono::milliseconds(500);

struct TimedRead {
    ReadResult result;
    std::chrono::milliseconds elapsed;
};

TimedRead timedRead(SerialLink& link, std::vector<std::uint8_t>& buffer) {
    const auto start = Clock::now();
    const ReadResult result = link.readBlock(buffer.data(), buffer.size());
    return {result, std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start)};
}

class PtyLink : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(link.open(pty.portName(), 115200), OpenStatus::Ok); }

    // Writes `bytes` to the other end after `delayMs`, from another thread.
    void sendLater(int delayMs, std::vector<std::uint8_t> bytes) {
        senders.emplace_back([this, delayMs, bytes = std::move(bytes)] {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            pty.writeBoxSide(bytes, 1000);
        });
    }
    void closeMasterLater(int delayMs) {
        senders.emplace_back([this, delayMs] {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            pty.closeBoxSide();
        });
    }
    void joinSenders() {
        for (auto& sender : senders) {
            sender.join();
        }
        senders.clear();
    }
    void TearDown() override { joinSenders(); }

    PtyPair pty;
    PosixSerialLink link;
    std::vector<std::thread> senders;
};

TEST_F(PtyLink, FullPacketReturnsAsSoonAsItsLastByteArrives) {
    link.setTimeouts(5000, 0);
    sendLater(0, std::vector<std::uint8_t>(1000, 0x11));
    sendLater(150, std::vector<std::uint8_t>(1069, 0x22));
    std::vector<std::uint8_t> buffer(2069);

    const TimedRead read = timedRead(link, buffer);

    EXPECT_EQ(read.result.count, 2069u);
    EXPECT_FALSE(read.result.failed);
    EXPECT_GE(read.elapsed, std::chrono::milliseconds(140));
    EXPECT_LT(read.elapsed, std::chrono::milliseconds(150) + lateSlack);
    EXPECT_EQ(buffer[999], 0x11);
    EXPECT_EQ(buffer[1000], 0x22);
    EXPECT_EQ(buffer[2068], 0x22);
}

TEST_F(PtyLink, SilentLineEndsTheReadAtTheTimeOutWithoutFailure) {
    link.setTimeouts(250, 0);
    std::vector<std::uint8_t> one(1);
    const TimedRead read = timedRead(link, one);
    EXPECT_EQ(read.result.count, 0u);
    EXPECT_FALSE(read.result.failed);
    EXPECT_GE(read.elapsed, std::chrono::milliseconds(250));
    EXPECT_LT(read.elapsed, std::chrono::milliseconds(250) + lateSlack);

    // Part of a block, then silence: the bytes that came, no failure.
    sendLater(0, {1, 2, 3});
    std::vector<std::uint8_t> block(10);
    const TimedRead partial = timedRead(link, block);
    EXPECT_EQ(partial.result.count, 3u);
    EXPECT_FALSE(partial.result.failed);
    EXPECT_GE(partial.elapsed, std::chrono::milliseconds(250));
}

TEST_F(PtyLink, PulledCableFailsTheReadAtOnce) {
    const struct {
        const char* name;
        int closeAfterMs;  // -1: closed before the read
    } cases[] = {{"closed before the read", -1}, {"closed during the read", 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PtyPair cable;
        PosixSerialLink port;
        ASSERT_EQ(port.open(cable.portName(), 115200), OpenStatus::Ok);
        port.setTimeouts(3000, 1000);
        std::thread puller;
        if (c.closeAfterMs < 0) {
            cable.closeBoxSide();
        } else {
            puller = std::thread([&cable, &c] {
                std::this_thread::sleep_for(std::chrono::milliseconds(c.closeAfterMs));
                cable.closeBoxSide();
            });
        }
        std::vector<std::uint8_t> one(1);
        const TimedRead read = timedRead(port, one);
        if (puller.joinable()) {
            puller.join();
        }
        EXPECT_TRUE(read.result.failed);
        EXPECT_EQ(read.result.count, 0u);
        EXPECT_LT(read.elapsed,
                  std::chrono::milliseconds(c.closeAfterMs < 0 ? 0 : 100) + lateSlack);
        EXPECT_FALSE(port.lastErrorText().empty());
        const std::uint8_t enq = 0x05;
        EXPECT_EQ(port.writeBlock(&enq, 1), 0u);
    }
}

TEST_F(PtyLink, IdlePumpRunsDuringLongWaitsWithoutChangingThem) {
    const struct {
        const char* name;
        int readTimeoutMs;  // 0: no limit
        int dataAfterMs;    // -1: the line stays silent
        int pumpCostMs;     // how long each pump call takes
        std::size_t expectedCount;
        int expectedEndMs;
        int minimumPumps;
    } cases[] = {
        {"silent line", 300, -1, 0, 0, 300, 2},
        {"bytes before the time-out", 2000, 200, 0, 3, 200, 2},
        {"bytes without a time-out", 0, 200, 0, 3, 200, 2},
        {"slow pump does not stretch the time-out", 300, -1, 40, 0, 300, 2},
    };
    InterruptibleLink interruptible(link);  // as the desktop program runs the port
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CountingPump pump;
        pump.onPump = [&c](int) {
            std::this_thread::sleep_for(std::chrono::milliseconds(c.pumpCostMs));
        };
        interruptible.setIdlePump(&pump, 50);
        interruptible.setTimeouts(c.readTimeoutMs, 0);
        if (c.dataAfterMs >= 0) {
            sendLater(c.dataAfterMs, {7, 8, 9});
        }
        std::vector<std::uint8_t> buffer(3);

        const TimedRead read = timedRead(interruptible, buffer);

        EXPECT_EQ(read.result.count, c.expectedCount);
        EXPECT_FALSE(read.result.failed);
        EXPECT_GE(read.elapsed, std::chrono::milliseconds(c.expectedEndMs - 10));
        EXPECT_LT(read.elapsed,
                  std::chrono::milliseconds(c.expectedEndMs + c.pumpCostMs) + lateSlack);
        EXPECT_GE(pump.calls, c.minimumPumps);
        if (c.expectedCount == 3) {
            EXPECT_EQ(buffer, (std::vector<std::uint8_t>{7, 8, 9}));
        }
        joinSenders();
    }
    // A short wait is not sliced: the pump is not called.
    test::CountingPump pump;
    interruptible.setIdlePump(&pump, 50);
    interruptible.setTimeouts(30, 0);
    std::uint8_t byte = 0;
    EXPECT_EQ(interruptible.readByte(byte).count, 0u);
    EXPECT_EQ(pump.calls, 0);
}

TEST_F(PtyLink, SignalsNeitherEndNorStretchTheWait) {
    // A handler without SA_RESTART, so that every signal interrupts poll with EINTR.
    struct sigaction quiet {};
    quiet.sa_handler = [](int) {};
    struct sigaction previous {};
    ASSERT_EQ(sigaction(SIGUSR1, &quiet, &previous), 0);
    std::atomic<bool> reading{true};
    const pthread_t reader = pthread_self();
    std::thread interrupter([&] {
        while (reading) {
            pthread_kill(reader, SIGUSR1);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    link.setTimeouts(250, 0);
    sendLater(150, {1});
    std::vector<std::uint8_t> two(2);

    const TimedRead read = timedRead(link, two);

    reading = false;
    interrupter.join();
    sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_EQ(read.result.count, 1u);
    EXPECT_FALSE(read.result.failed);
    EXPECT_GE(read.elapsed, std::chrono::milliseconds(250));
    EXPECT_LT(read.elapsed, std::chrono::milliseconds(250) + lateSlack);
}

TEST_F(PtyLink, WriteTimeOutReportsWhatWentOut) {
    // Nobody reads the other end: the line fills up and the write stops at its time-out
    // with the count written so far.
    link.setTimeouts(0, 200);
    std::vector<std::uint8_t> flood(1 << 20, 0x55);
    const auto start = Clock::now();
    const std::size_t written = link.writeBlock(flood.data(), flood.size());
    const auto elapsed = Clock::now() - start;
    EXPECT_GT(written, 0u);
    EXPECT_LT(written, flood.size());
    EXPECT_GE(elapsed, std::chrono::milliseconds(200));
    EXPECT_LT(elapsed, std::chrono::milliseconds(200) + lateSlack);
}

}  // namespace
}  // namespace vx20
