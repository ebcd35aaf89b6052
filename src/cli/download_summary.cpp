/*
 * Prints a per-partition table of packets received against packets announced, after a download.
 * The table is built from the TransferOutcome's records and indexed in step with partitionTable,
 * and the ending of each partition adds a note.
 */
#include "cli/download_summary.h"
#include "cli/output.h"

namespace vx20::cli {

namespace {

const char* endingNote(PartitionEnding ending) {
    switch (ending) {
        case PartitionEnding::CutShortByBox:
            return "; cut short: the box stopped sending";
        case PartitionEnding::Failed:
            return "; the transfer stopped here";
        case PartitionEnding::Complete:
        case PartitionEnding::NotAttempted:
            break;
    }
    return "";
}

}  // namespace

void printDownloadSummary(const TransferOutcome& outcome, std::FILE* out) {
    // Nothing is printed unless at least one partition got past NotAttempted.
    bool reached = false;
    for (const PartitionRecord& record : outcome.partitions) {
        reached = reached || record.ending != PartitionEnding::NotAttempted;
    }
    if (!reached) {
        return;
    }
    put(out, "Packets received:\n");
    for (std::size_t i = 0; i < outcome.partitions.size(); ++i) {
        const PartitionRecord& record = outcome.partitions[i];
        const char* name = partitionTable[i].labelText;
        // Every partition gets a line, so partitions never reached are listed too.
        if (record.ending == PartitionEnding::NotAttempted) {
            print(out, "  %s: not received\n", name);
        } else if (record.announced == 0 && record.transferred == 0 &&
                   record.ending == PartitionEnding::Failed) {
            // Stopped before its header told how many packets it holds.
            print(out, "  %s: none received%s\n", name, endingNote(record.ending));
        } else {
            // For example, 40 received of 64 announced with a failed ending prints "40 of 64; the
            // transfer stopped here".
            print(out, "  %s: %d of %d%s\n", name, static_cast<int>(record.transferred),
                  static_cast<int>(record.announced), endingNote(record.ending));
        }
    }
    std::fflush(out);
}

}  // namespace vx20::cli
