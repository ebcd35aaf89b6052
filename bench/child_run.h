#pragma once
// Runs the vx20 program as a child process and measures it: wall time from start to end and
// the processor time (user and system) the child used.

#include <string>
#include <vector>

namespace vx20::bench {

struct ChildResult {
    int exitStatus = -1;  // -1: did not start or did not end normally
    double elapsedSeconds = 0;
    double cpuSeconds = 0;  // user + system
};

// Starts `program` with `args` in `directory`, its output and errors into `logPath`.
ChildResult runChild(const std::string& program, const std::vector<std::string>& args,
                     const std::string& directory, const std::string& logPath);

}  // namespace vx20::bench
