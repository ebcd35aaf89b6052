/*
 * Compares what a transfer left behind with the image it came from, and reduces a recorder's
 * turnarounds to a row's median and p99.
 */
#include "run_checks.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "format/partition.h"

namespace vx20::bench {

bool storedAsSent(const box::BoxImage& image, const std::string& indexPath) {
    for (const PartitionInfo& info : partitionTable) {
        const auto stored = box::readWholeFile(box::imagePartitionPath(indexPath, info.partition));
        // A partition file that cannot be read fails the check.
        if (!stored || *stored != image[info.partition].joined()) {
            return false;
        }
    }
    return true;
}

bool receivedAsSent(const box::BoxImage& image, const box::ReceiveRecord& record) {
    for (std::size_t p = 0; p < partitionCount; ++p) {
        if (record.partitions[p].image.frames != image.partitions[p].frames) {
            return false;
        }
    }
    // Frames must match in every partition, and the receive must also have completed.
    return record.completed;
}

void addTurnaroundPercentiles(RunRow& row, const LineRecorder& recorder) {
    // A copy, sorted so the recorder's own order is left as it was.
    std::vector<double> samples = recorder.turnaroundsUs();
    if (samples.empty()) {
        return;
    }
    std::sort(samples.begin(), samples.end());
    // Nearest rank: with few samples the p99 is the slowest one, never an average.
    const auto at = [&](double fraction) {
        // With 68 samples, p99 gives rank ceil(67.32) = 68, the slowest, and the median gives rank
        // 34; the clamp keeps the rank at least 1.
        const auto rank =
            static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(samples.size())));
        return samples[std::clamp<std::size_t>(rank, 1, samples.size()) - 1];
    };
    row.turnaroundMedianUs = at(0.5);
    row.turnaroundP99Us = at(0.99);
}

}  // namespace vx20::bench
