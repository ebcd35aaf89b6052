// The POSIX backends behind the platform face.
#include "platform/platform.h"
#include "platform/posix/files.h"
#include "platform/posix/priorities.h"
#include "platform/posix/serial_port.h"

namespace vx20::platform {

// Each maker returns a new POSIX backend behind the platform's interface type, owned by the caller
// through the unique_ptr.
std::unique_ptr<SerialLink> makeSerialLink() {
    return std::make_unique<PosixSerialLink>();
}

std::unique_ptr<Priorities> makePriorities() {
    return std::make_unique<PosixPriorities>();
}

// These two are the descriptor-based files, which allocate nothing once made.
std::unique_ptr<OutputFile> makeOutputFile() {
    return std::make_unique<PosixOutputFile>();
}

std::unique_ptr<UploadFile> makeUploadFile() {
    return std::make_unique<PosixUploadFile>();
}

}  // namespace vx20::platform
