#include "platform/platform.h"

namespace vx20 {

// A POSIX path is bytes: the standard library's calls take it as it is.
const settings_files::Calls& platform::settingsFileCalls() {
    return settings_files::standardCalls();
}

}  // namespace vx20
