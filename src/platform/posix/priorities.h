#pragma once
// Scheduling priorities of a download on a POSIX system, best effort: whatever the
// system refuses (no privilege, limits) is left as it is.

#include "port/priorities.h"

namespace vx20 {

class PosixPriorities final : public Priorities {
  public:
    // The lowest nice value the system permits, for the calling thread (on Linux, nice
    // belongs to a thread) and the threads it starts later. The process stays under the
    // ordinary scheduler: nothing runs at a real-time policy outside a partition.
    void raiseProcessToRealtime() override;

    // SCHED_RR at a modest priority for the calling thread when permitted, else the
    // lowest nice the system permits. The transfers block in poll, so the thread never
    // spins at this priority.
    void setThreadTimeCritical() override;

    // Back to the ordinary scheduler, and to the nice value the thread had before.
    void setThreadNormal() override;

  private:
    bool switchedToRoundRobin_ = false;
    bool changedNice_ = false;
    int niceBefore_ = 0;
};

}  // namespace vx20
