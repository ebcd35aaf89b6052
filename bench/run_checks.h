#pragma once
// What every bench run checks and reports the same way: that the files or the box hold
// exactly what was sent, and the turnaround's median and 99th percentile.

#include <string>

#include "bench_runs.h"
#include "box/box_image.h"
#include "box/box_receiver.h"
#include "line_recorder.h"

namespace vx20::bench {

// The partition files named after `indexPath` hold the image's frames, byte for byte.
bool storedAsSent(const box::BoxImage& image, const std::string& indexPath);
// The box received the image's frames, every partition, and completed.
bool receivedAsSent(const box::BoxImage& image, const box::ReceiveRecord& record);
// Sets the row's turnaround median and p99 from the recorder's samples (none: left unset).
void addTurnaroundPercentiles(RunRow& row, const LineRecorder& recorder);

}  // namespace vx20::bench
