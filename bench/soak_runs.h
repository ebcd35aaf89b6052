#pragma once
// The long run: a thousand small unpaced transfers in this process, downloads and uploads in
// turn, watching that resident memory stays flat and that no transfer allocates.

#include <string>
#include <vector>

#include "bench_runs.h"

namespace vx20::bench {

inline constexpr int soakTransfers = 1000;
// Resident memory may grow by less than this from the tenth transfer to the last.
inline constexpr long soakFlatKiB = 64;

// One row per direction (run "soak"): the transfers' summed time, processor share and
// allocations, with the process's resident memory after the first ten and after the last.
std::vector<RunRow> soakMemory(const std::string& workDir);

}  // namespace vx20::bench
