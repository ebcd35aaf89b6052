#pragma once
// The floor runs: the minimal answerer (floor_answerer.h) against a box that exchanges as
// many full data packets as the vx20 run of the same name, with the same pacing, so that
// vx20's turnaround can be set against the machine's own in one run of the benchmark.
// Paced: the answerer is a child process, as vx20 is; unpaced: it runs in this process.

#include <cstddef>
#include <string>

#include "bench_runs.h"

namespace vx20::bench {

RunRow pacedFloorDownload(const std::string& workDir);
RunRow pacedFloorUpload(const std::string& workDir);
RunRow unpacedFloorDownload(const std::string& workDir);
RunRow unpacedFloorUpload(const std::string& workDir);

}  // namespace vx20::bench
