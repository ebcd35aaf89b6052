#include <cstdio>

#include "cli/command_line.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
    return vx20::cli::runCommandLine(vx20::platform::commandLineArguments(argc, argv),
                                     {stdout, stderr});
}
