// The Win32 backends behind the platform face.
#include "platform/platform.h"
#include "platform/win32/files.h"
#include "platform/win32/priorities.h"
#include "platform/win32/serial_port.h"

namespace vx20::platform {

// Each call makes a new, unshared link that the caller owns.
std::unique_ptr<SerialLink> makeSerialLink() {
    return std::make_unique<Win32SerialLink>();
}

std::unique_ptr<Priorities> makePriorities() {
    return std::make_unique<Win32Priorities>();
}

// Starts closed until create(); its destructor closes any handle still open.
std::unique_ptr<OutputFile> makeOutputFile() {
    return std::make_unique<Win32OutputFile>();
}

// Starts closed until open(): read() gives 0 bytes and readByte() -1 until then.
std::unique_ptr<UploadFile> makeUploadFile() {
    return std::make_unique<Win32UploadFile>();
}

}  // namespace vx20::platform
