#include "platform/win32/priorities.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace vx20 {
namespace {

// The raise is best effort (without the privilege Windows gives the high class), but it
// never lowers the class, keeps it after the download, and the thread always ends normal.
TEST(Win32Priorities, RaisesTheProcessAndPutsTheThreadBackToNormal) {
    const DWORD classBefore = GetPriorityClass(GetCurrentProcess());
    Win32Priorities priorities;
    priorities.raiseProcessToRealtime();
    const DWORD raised = GetPriorityClass(GetCurrentProcess());
    EXPECT_TRUE(raised == REALTIME_PRIORITY_CLASS || raised == HIGH_PRIORITY_CLASS ||
                raised == classBefore)
        << raised;

    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
    priorities.setThreadTimeCritical();
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_TIME_CRITICAL);
    priorities.setThreadNormal();
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
    EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), raised);

    SetPriorityClass(GetCurrentProcess(), classBefore);
}

}  // namespace
}  // namespace vx20
