/*
 * Each `Priorities` call becomes one Win32 call on the current process or thread, and its result
 * is not checked.
 */
#include "platform/win32/priorities.h"

#include <windows.h>

namespace vx20 {

void Win32Priorities::raiseProcessToRealtime() {
    SetPriorityClass(GetCurrentProcess(), REALTIME_PRIORITY_CLASS);
}

void Win32Priorities::setThreadTimeCritical() {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
}

void Win32Priorities::setThreadNormal() {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
}

}  // namespace vx20
