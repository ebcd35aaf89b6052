#include <cstdio>

#include "cli/command_line.h"
#include "platform/platform.h"
#include "settings/settings_files.h"

int main(int argc, char** argv) {
    // The settings file is read and written through this system's own file calls.
    vx20::settings_files::useCalls(vx20::platform::settingsFileCalls());
    return vx20::cli::runCommandLine(vx20::platform::commandLineArguments(argc, argv),
                                     {stdout, stderr});
}
