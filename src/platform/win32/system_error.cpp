/*
 * Captures GetLastError as a `SystemError` and turns it into system text; an error that tests
 * false gives empty text.
 */
#include "platform/system_error.h"

#include <windows.h>

#include "platform/win32/wide_text.h"

namespace vx20::platform {

SystemError lastSystemError() {
    return {GetLastError()};
}

std::string systemErrorText(SystemError error) {
    return error ? win32::systemErrorText(error.code) : std::string();
}

}  // namespace vx20::platform
