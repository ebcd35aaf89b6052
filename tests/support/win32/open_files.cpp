/*
 * Counts the process's open handles on Windows, or gives -1 when the query fails.
 */
#include <windows.h>

#include "support/open_files.h"

namespace vx20::test {

long openFileCount() {
    DWORD count = 0;
    return GetProcessHandleCount(GetCurrentProcess(), &count) ? static_cast<long>(count) : -1;
}

}  // namespace vx20::test
