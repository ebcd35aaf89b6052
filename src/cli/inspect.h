#pragma once
// `vx20 inspect`: prints what the check of an image set or a .urt file found, and whether
// it can be uploaded as it is.

#include <string>
#include <vector>

#include "cli/command_line.h"
#include "image/inspection.h"
#include "platform/platform.h"

namespace vx20::cli {

// The files as the command line inspects them: through the platform, so that a name in any
// letters is found on every system.
inline constexpr InspectedFiles platformFiles{platform::openFile, platform::fileExists};

// The faults of a report, each a short sentence, in the order they are printed; empty
// when the file is sound.
std::vector<std::string> problemsOf(const StreamReport& report);

// Prints the reports and the verdict. Returns 0 when the file is sound, 1 otherwise.
int runInspectCommand(const std::string& path, Streams streams);

}  // namespace vx20::cli
