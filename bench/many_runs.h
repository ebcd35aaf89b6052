#pragma once
// Many boxes at once, as on a service bench with one vx20 per adapter: eight paced transfers
// (four downloads, four uploads) side by side, each the real vx20 against its own emulated
// box on its own pseudo-terminal, each set against the same transfer run alone.

#include <string>
#include <vector>

#include "bench_runs.h"

namespace vx20::bench {

inline constexpr int manyTransfers = 8;  // half of them downloads, half uploads

// The eight rows (run "many8"), each with its ratio over the ratio of the paced row of its
// direction in `alone`, plus one summary row per direction (answerer "all"): the largest
// elapsed time, ratio, CPU share and deviation from the alone ratio among its transfers.
std::vector<RunRow> pacedMany(const std::string& workDir, const std::vector<RunRow>& alone);

}  // namespace vx20::bench
