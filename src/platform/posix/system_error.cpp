/*
 * Reads the calling thread's errno as a SystemError and turns a code into strerror's words.
 */
#include "platform/system_error.h"

#include <cerrno>
#include <cstring>

namespace vx20::platform {

SystemError lastSystemError() {
    return {static_cast<unsigned long>(errno)};
}

std::string systemErrorText(SystemError error) {
    // Code 0 means no failure and gives an empty string.
    return error ? std::string(std::strerror(static_cast<int>(error.code))) : std::string();
}

}  // namespace vx20::platform
