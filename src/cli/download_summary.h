#pragma once
// After a download: one line per partition with the packets received of those announced,
// and whether the box stopped sending before the end.

#include <cstdio>

#include "transfer/transfer_outcome.h"

namespace vx20::cli {

// Prints nothing when no partition was reached (the box never answered, the port failed).
void printDownloadSummary(const TransferOutcome& outcome, std::FILE* out);

}  // namespace vx20::cli
