/*
 * Checks that PosixPriorities puts a thread back on the ordinary scheduler, at the raised nice
 * value, after each time-critical step, so repeated partitions do not ratchet its priority.
 */
#include "platform/posix/priorities.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>

#include <thread>

namespace vx20 {
namespace {

// A download's priority steps, in a thread of their own so the test process is untouched.
TEST(PosixPriorities, ThreadComesBackToTheOrdinarySchedulerAfterAPartition) {
    std::thread([] {
        PosixPriorities priorities;
        const int niceAtStart = getpriority(PRIO_PROCESS, 0);

        priorities.raiseProcessToRealtime();
        const int niceRaised = getpriority(PRIO_PROCESS, 0);
        EXPECT_LE(niceRaised, niceAtStart);
        EXPECT_EQ(sched_getscheduler(0) & ~SCHED_RESET_ON_FORK, SCHED_OTHER);

        for (int partition = 0; partition < 2; ++partition) {
            priorities.setThreadTimeCritical();
            const int policy = sched_getscheduler(0) & ~SCHED_RESET_ON_FORK;
            // SCHED_OTHER is accepted here too, so the test passes where a real-time policy is not
            // granted; the mask keeps SCHED_RESET_ON_FORK out of the comparison.
            EXPECT_TRUE(policy == SCHED_RR || policy == SCHED_OTHER);
            priorities.setThreadNormal();
            EXPECT_EQ(sched_getscheduler(0) & ~SCHED_RESET_ON_FORK, SCHED_OTHER);
            EXPECT_EQ(getpriority(PRIO_PROCESS, 0), niceRaised);
        }
    }).join();
}

}  // namespace
}  // namespace vx20
