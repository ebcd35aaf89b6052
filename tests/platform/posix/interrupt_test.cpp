// Ctrl-C and SIGTERM set the transfer's cancel flag once (the box tool's stop flag every
// time); the handlers go when the guard ends.

#include <gtest/gtest.h>

#include <csignal>

#include "platform/interrupt.h"

namespace vx20::platform {
namespace {

void (*currentHandler(int signalNumber))(int) {
    struct sigaction now {};
    sigaction(signalNumber, nullptr, &now);
    return now.sa_handler;
}

TEST(CancelOnInterrupt, EachSignalSetsTheFlagAndTheOldHandlersComeBack) {
    for (int signalNumber : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signalNumber);
        const auto before = currentHandler(signalNumber);
        std::atomic<int> cancel{0};
        {
            CancelOnInterrupt interrupts(cancel);
            EXPECT_NE(currentHandler(signalNumber), before);
            std::raise(signalNumber);
            EXPECT_EQ(cancel.load(), 1);
            EXPECT_EQ(CancelOnInterrupt::receivedSignal(), signalNumber);
            // One signal only: the next one of the kind takes the default action.
            EXPECT_EQ(currentHandler(signalNumber), SIG_DFL);
        }
        EXPECT_EQ(currentHandler(signalNumber), before);
    }
}

TEST(StopOnInterrupt, EverySignalSetsTheFlagAndTheOldHandlersComeBack) {
    for (int signalNumber : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signalNumber);
        const auto before = currentHandler(signalNumber);
        std::atomic<bool> stop{false};
        {
            StopOnInterrupt interrupts(stop);
            for (int time = 0; time < 2; ++time) {
                stop = false;
                std::raise(signalNumber);
                EXPECT_TRUE(stop.load());
            }
        }
        EXPECT_EQ(currentHandler(signalNumber), before);
    }
}

}  // namespace
}  // namespace vx20::platform
