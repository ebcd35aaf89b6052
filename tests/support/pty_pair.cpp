/*
 * Constructs the pseudo-terminal holding the port, and throws std::system_error with errno when
 * opening fails.
 */
#include "support/pty_pair.h"

#include <cerrno>
#include <string>
#include <system_error>

namespace vx20::test {

PtyPair::PtyPair() {
    std::string error;
    if (!open(PortHold::Held, error)) {
        throw std::system_error(errno, std::generic_category(), error);
    }
}

}  // namespace vx20::test
