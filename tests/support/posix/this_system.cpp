/*
 * Returns one function-local static ThisSystem of POSIX errno values, built on first call.
 */
#include <cerrno>

#include "support/this_system.h"

namespace vx20::test {

const ThisSystem& thisSystem() {
    static const ThisSystem posix{false, {ENOENT}, {ENOENT}, {EACCES}, {EPERM}, {EISDIR}};
    return posix;
}

}  // namespace vx20::test
