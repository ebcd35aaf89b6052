#pragma once
// Where the two systems differ in what a test must expect: the codes each gives for the
// failures the file tests provoke, and whether port names are Windows ones. One
// implementation per platform folder under support/, so that one test serves both.

#include "platform/system_error.h"

namespace vx20::test {

struct ThisSystem {
    bool windows;                        // COM names reach \\.\COMn; no /dev
    platform::SystemError fileNotFound;  // a file that is not there, in a folder that is
    platform::SystemError pathNotFound;  // a file in a folder that is not there
    platform::SystemError accessDenied;  // a read-only file opened for writing
    platform::SystemError
        immutable;  // ... made so by chattr +i, as root (support/read_only_file.h)
    platform::SystemError folderAsFile;  // a folder opened as a file
};

const ThisSystem& thisSystem();

}  // namespace vx20::test
