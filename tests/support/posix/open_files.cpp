#include <filesystem>

#include "support/open_files.h"

namespace vx20::test {

// The descriptors listed under /proc (Linux); -1 where there is no such list.
long openFileCount() {
    std::error_code error;
    std::filesystem::directory_iterator entries("/proc/self/fd", error);
    if (error) {
        return -1;
    }
    long count = 0;
    for ([[maybe_unused]] const auto& entry : entries) {
        ++count;
    }
    return count;
}

}  // namespace vx20::test
