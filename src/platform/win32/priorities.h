#pragma once
// Scheduling priorities of a download on Windows, best effort: whatever the system
// refuses is left as it is. Without the privilege to raise the base priority Windows gives
// the high class instead of the real-time one.

#include "port/priorities.h"

namespace vx20 {

class Win32Priorities final : public Priorities {
  public:
    // REALTIME_PRIORITY_CLASS for the whole process; it stays after the download.
    void raiseProcessToRealtime() override;
    // THREAD_PRIORITY_TIME_CRITICAL for the calling thread. The transfers block in
    // ReadFile, so the thread never spins at this priority.
    void setThreadTimeCritical() override;
    // THREAD_PRIORITY_NORMAL, whatever the thread had before.
    void setThreadNormal() override;
};

}  // namespace vx20
