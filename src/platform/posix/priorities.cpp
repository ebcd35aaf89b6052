#include "platform/posix/priorities.h"

#include <sched.h>
#include <sys/resource.h>

#include <cerrno>

namespace vx20 {
namespace {

constexpr int highestNiceRaise = -20;   // the lowest nice value a system allows at all
constexpr int roundRobinPriority = 10;  // modest: above ordinary work, far below the kernel's

// The calling thread's nice value (on Linux, PRIO_PROCESS with 0 names the thread).
int currentNice() {
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, 0);
    return errno == 0 ? nice : 0;
}

// Lowers the calling thread's nice value as far as permitted; returns whether it moved.
bool lowerNiceAsFarAsPermitted() {
    const int now = currentNice();
    for (int nice = highestNiceRaise; nice < now; ++nice) {
        if (setpriority(PRIO_PROCESS, 0, nice) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

void PosixPriorities::raiseProcessToRealtime() {
    lowerNiceAsFarAsPermitted();
}

void PosixPriorities::setThreadTimeCritical() {
    niceBefore_ = currentNice();
    sched_param param{};
    param.sched_priority = roundRobinPriority;
    int policy = SCHED_RR;
#ifdef SCHED_RESET_ON_FORK
    policy |= SCHED_RESET_ON_FORK;  // a program started from here does not inherit it
#endif
    if (sched_setscheduler(0, policy, &param) == 0) {
        switchedToRoundRobin_ = true;
        return;
    }
    changedNice_ = lowerNiceAsFarAsPermitted();
}

void PosixPriorities::setThreadNormal() {
    if (switchedToRoundRobin_) {
        sched_param param{};
        param.sched_priority = 0;
        sched_setscheduler(0, SCHED_OTHER, &param);
        switchedToRoundRobin_ = false;
    }
    if (changedNice_) {
        setpriority(PRIO_PROCESS, 0, niceBefore_);
        changedNice_ = false;
    }
}

}  // namespace vx20
