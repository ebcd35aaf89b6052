/*
 * Splits and completes paths by the "/" separator alone; a backslash is never treated as one.
 */
#include "ui/file_paths.h"

namespace vx20::ui {

std::string directoryOf(const std::string& path) {
    const std::size_t separator = path.rfind('/');
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

std::string commandLinePath(const std::string& argument, const std::string& workingDirectory) {
    // Any "/" counts, so "sub/box.dat" is returned unchanged, still relative.
    if (argument.find('/') != std::string::npos) {
        return argument;
    }
    return workingDirectory + "/" + argument;
}

}  // namespace vx20::ui
