#include "bench_rig.h"

#include <sched.h>
#include <sys/prctl.h>

namespace vx20::bench {

namespace {
constexpr auto peerPoll = std::chrono::microseconds(200);     // how often the port's state is seen
constexpr auto peerLimit = std::chrono::milliseconds(20000);  // longest wait for the PC program
constexpr int boxPriority = 20;  // real-time, above the PC's own raised priority

// Best effort; a refusal leaves the thread as it is.
void sharpenTiming() {
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);  // wake from a sleep on time, not 50 us late
    sched_param param{};
    param.sched_priority = boxPriority;
    sched_setscheduler(0, SCHED_FIFO, &param);
}
}  // namespace

box::BoxStart boxStart() {
    box::BoxStart start;
    start.awaitPeer = true;
    start.peerPoll = peerPoll;
    start.peerLimit = peerLimit;
    start.onThread = sharpenTiming;
    return start;
}

platform::ChildEnding runChild(const std::vector<std::string>& argv, const std::string& directory,
                               const std::string& logPath) {
    platform::ChildProcess child;
    std::string error;
    if (!child.start({argv, directory, logPath, logPath}, error)) {
        return {};
    }
    return child.wait();
}

}  // namespace vx20::bench
