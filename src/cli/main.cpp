#include <cstdio>
#include <string>
#include <vector>

#include "cli/command_line.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv, argv + argc);
    return vx20::cli::runCommandLine(args, {stdout, stderr});
}
