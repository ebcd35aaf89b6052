#include "platform/platform.h"

namespace vx20::platform {

// The system hands the arguments over as they were given, byte for byte.
std::vector<std::string> commandLineArguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

}  // namespace vx20::platform
