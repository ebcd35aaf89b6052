// The box on a pseudo-terminal with its thread: when it begins, how long it is given to end,
// a PC that never comes, and the watchdog that bounds the PC's side.

#include "box/box_session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/posix/serial_port.h"

namespace vx20::box {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Polls every 5 ms until the condition holds or the bound passes, then checks once more, so a
// condition that comes true right at the deadline still counts.
bool becomes(const std::function<bool()>& condition, std::chrono::milliseconds bound) {
    const auto deadline = Clock::now() + bound;
    while (!condition() && Clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
    }
    return condition();
}

// The poll for the peer runs every 1 ms. With the default zero the tests expect the box still
// waiting after 100 ms, and with 50 ms they expect it to give up on its own.
BoxStart awaitingThePc(std::chrono::milliseconds limit = 0ms) {
    BoxStart start;
    start.awaitPeer = true;
    start.peerPoll = 1ms;
    start.peerLimit = limit;
    return start;
}

TEST(BoxSession, BoxThatAwaitsItsPcBeginsOnceThePortIsOpen) {
    BoxSession box;
    std::string error;
    ASSERT_TRUE(box.open(BoxSession::PortHold::Released, error)) << error;
    std::atomic<bool> played{false};
    box.start([&](SerialLink&, const std::atomic<bool>*) { played = true; }, awaitingThePc());
    // No PC has opened the port yet, so after 100 ms the box must neither have begun nor run its
    // body.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(box.began());
    EXPECT_FALSE(played.load());

    PosixSerialLink pc;
    // Opening the port from the PC's side is what lets the waiting box begin, run its body and
    // end.
    ASSERT_EQ(pc.open(box.portName(), 115200), OpenStatus::Ok) << pc.lastErrorText();
    EXPECT_TRUE(becomes([&] { return box.done(); }, 2000ms));
    EXPECT_TRUE(box.began());
    EXPECT_TRUE(played.load());
    // The body has already returned, so finish reports that the box ended by itself.
    EXPECT_TRUE(box.finish(1s)) << "it ended by itself";
}

// Nobody opens the port: the box never plays, and nothing waits for it longer than it must.
TEST(BoxSession, BoxWhosePcNeverComesDoesNotPlayAndIsNotWaitedFor) {
    {
        SCOPED_TRACE("given up at its limit");
        BoxSession box;
        std::string error;
        ASSERT_TRUE(box.open(BoxSession::PortHold::Released, error)) << error;
        std::atomic<bool> played{false};
        box.start([&](SerialLink&, const std::atomic<bool>*) { played = true; },
                  awaitingThePc(50ms));
        // Nobody opens the port, so the 50 ms limit ends the wait and the box is done without
        // having begun.
        EXPECT_TRUE(becomes([&] { return box.done(); }, 2000ms));
        EXPECT_FALSE(box.began());
        EXPECT_FALSE(played.load());
    }
    {
        SCOPED_TRACE("stopped by finish");
        BoxSession box;
        std::string error;
        ASSERT_TRUE(box.open(BoxSession::PortHold::Released, error)) << error;
        std::atomic<bool> played{false};
        box.start([&](SerialLink&, const std::atomic<bool>*) { played = true; }, awaitingThePc());
        const auto before = Clock::now();
        // A box still waiting for its PC makes finish return false, long before its 10 s
        // allowance.
        EXPECT_FALSE(box.finish(10s));
        EXPECT_LT(Clock::now() - before, 1s) << "a box still waiting for its PC is not waited for";
        EXPECT_FALSE(played.load());
    }
}

TEST(BoxSession, FinishGivesAPlayingBoxItsTimeThenStopsIt) {
    BoxSession box;
    std::string error;
    // One session serves both starts below, each after the previous one has been finished.
    ASSERT_TRUE(box.open(BoxSession::PortHold::Held, error)) << error;
    {
        SCOPED_TRACE("a box that ends by itself");
        box.start([](SerialLink&, const std::atomic<bool>*) { std::this_thread::sleep_for(50ms); });
        const auto before = Clock::now();
        // The body ends after 50 ms, so finish returns true well inside its 10 s.
        EXPECT_TRUE(box.finish(10s));
        EXPECT_LT(Clock::now() - before, 2s);
    }
    {
        SCOPED_TRACE("a box that plays until stopped");
        std::atomic<bool> sawStop{false};
        box.start([&](SerialLink&, const std::atomic<bool>* stop) {
            while (!stop->load()) {
                std::this_thread::sleep_for(1ms);
            }
            sawStop = true;
        });
        const auto before = Clock::now();
        // The body ends only on the stop flag, so finish waits the full 200 ms, then raises stop
        // and returns false.
        EXPECT_FALSE(box.finish(200ms));
        EXPECT_GE(Clock::now() - before, 200ms) << "given its time first";
        EXPECT_TRUE(sawStop.load());
        EXPECT_TRUE(box.done());
    }
}

TEST(BoxSession, WatchdogActsOnlyPastItsBoundAndStopsTheBox) {
    BoxSession box;
    std::string error;
    ASSERT_TRUE(box.open(BoxSession::PortHold::Held, error)) << error;
    {
        SCOPED_TRACE("dismissed in time");
        std::atomic<int> overruns{0};
        const auto before = Clock::now();
        {
            // The watchdog leaves scope long before its 10 s bound, which dismisses it without
            // calling the overrun.
            const Watchdog watchdog = box.watch(10s, [&] { ++overruns; });
            EXPECT_FALSE(watchdog.fired());
        }
        EXPECT_LT(Clock::now() - before, 1s) << "dismissing it does not wait for its bound";
        EXPECT_EQ(overruns.load(), 0);
    }
    {
        SCOPED_TRACE("overrun");
        box.start([](SerialLink&, const std::atomic<bool>* stop) {
            while (!stop->load()) {
                std::this_thread::sleep_for(1ms);
            }
        });
        std::atomic<int> overruns{0};
        // The body runs past the 50 ms bound, so the watchdog calls the overrun exactly once and
        // stops the box.
        const Watchdog watchdog = box.watch(50ms, [&] { ++overruns; });
        EXPECT_TRUE(becomes([&] { return box.done(); }, 2000ms)) << "the box was told to stop";
        EXPECT_TRUE(watchdog.fired());
        EXPECT_EQ(overruns.load(), 1);
    }
}

}  // namespace
}  // namespace vx20::box
