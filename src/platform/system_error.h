#pragma once
// A failure as the operating system reported it, the same for ports and files: the
// system's own code, kept without allocating when a call fails (a transfer opens its files
// while the port is open), and the system's own words for it, made when they are shown.

#include <string>

namespace vx20::platform {

struct SystemError {
    unsigned long code = 0;  // errno on POSIX, GetLastError() on Windows; 0: no failure

    explicit operator bool() const { return code != 0; }
};

// The error the last failed system call of this thread left: errno; GetLastError().
SystemError lastSystemError();

// The system's own words for `error` in UTF-8, without a closing line break or full stop:
// strerror's on POSIX, FormatMessageW's on Windows. Empty when there was no failure.
std::string systemErrorText(SystemError error);

}  // namespace vx20::platform
