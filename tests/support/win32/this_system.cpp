/*
 * Windows expectations for the shared file tests: COM names apply, and the three permission-style
 * failures all report ERROR_ACCESS_DENIED.
 */
#include <windows.h>

#include "support/this_system.h"

namespace vx20::test {

const ThisSystem& thisSystem() {
    // Built once on the first call; every later call returns the same object.
    static const ThisSystem windows{true,
                                    {ERROR_FILE_NOT_FOUND},
                                    {ERROR_PATH_NOT_FOUND},
                                    {ERROR_ACCESS_DENIED},
                                    {ERROR_ACCESS_DENIED},
                                    {ERROR_ACCESS_DENIED}};
    return windows;
}

}  // namespace vx20::test
