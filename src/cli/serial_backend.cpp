/*
 * Makes this platform's POSIX serial link and scheduling priorities, each a new object owned by
 * the caller.
 */
#include "cli/serial_backend.h"

#include "platform/posix/posix_priorities.h"
#include "platform/posix/posix_serial_link.h"

namespace vx20::cli {

std::unique_ptr<SerialLink> makeSerialLink() {
    return std::make_unique<PosixSerialLink>();
}

std::unique_ptr<Priorities> makePriorities() {
    return std::make_unique<PosixPriorities>();
}

}  // namespace vx20::cli
