// Ctrl-C and SIGTERM set the transfer's cancel flag once; the handlers go when the
// transfer ends.

#include <gtest/gtest.h>

#include <csignal>

#include "cli/signal_cancel.h"

namespace vx20::cli {
namespace {

void (*currentHandler(int signalNumber))(int) {
    struct sigaction now {};
    sigaction(signalNumber, nullptr, &now);
    return now.sa_handler;
}

TEST(SignalCancel, EachSignalSetsTheFlagAndTheOldHandlersComeBack) {
    for (int signalNumber : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signalNumber);
        const auto before = currentHandler(signalNumber);
        std::atomic<int> cancel{0};
        {
            SignalCancel signals(cancel);
            EXPECT_NE(currentHandler(signalNumber), before);
            std::raise(signalNumber);
            EXPECT_EQ(cancel.load(), 1);
            EXPECT_EQ(SignalCancel::receivedSignal(), signalNumber);
            // One signal only: the next one of the kind takes the default action.
            EXPECT_EQ(currentHandler(signalNumber), SIG_DFL);
        }
        EXPECT_EQ(currentHandler(signalNumber), before);
    }
}

}  // namespace
}  // namespace vx20::cli
