#pragma once
// The benchmark's runs. Paced: a small image through the emulated box at 115200 baud, the
// real vx20 program in a child process, against the time the line and the protocol's fixed
// waits need. Unpaced: a large image over the bare pseudo-terminal, the transfer run in this
// process so that its heap allocations can be counted.

#include <optional>
#include <string>

namespace vx20::bench {

struct RunRow {
    std::string run;                // "paced" or "unpaced"
    std::string direction;          // "download" or "upload"
    std::string answerer = "vx20";  // "vx20", or "floor" for the minimal answerer
    std::optional<double> elapsedSeconds;
    std::optional<double> wireSeconds;  // bytes on the wire plus the protocol's fixed waits
    std::optional<double> ratio;        // elapsed / wire
    std::optional<double> cpuPercent;   // processor time of the PC side / elapsed
    std::optional<double> turnaroundMedianUs;
    std::optional<double> turnaroundP99Us;
    // vx20's turnaround over the floor's of the same run and direction.
    std::optional<double> turnVsFloorMedian;
    std::optional<double> turnVsFloorP99;
    std::optional<long> allocations;  // heap allocations between port open and close
    std::optional<double> packetsPerSecond;
    // Runs of many transfers at once: this ratio over the ratio of the same transfer alone.
    std::optional<double> ratioVsAlone;
    // Long runs: resident memory after the first ten transfers and after the last, in KiB.
    std::optional<long> residentFirstKiB;
    std::optional<long> residentLastKiB;
    std::size_t dataPackets = 0;
    bool completed = false;  // the transfer completed and every byte arrived as sent
    std::string problem;     // why not
};

RunRow pacedDownload(const std::string& workDir);
RunRow pacedUpload(const std::string& workDir);
RunRow unpacedDownload(const std::string& workDir);
RunRow unpacedUpload(const std::string& workDir);

}  // namespace vx20::bench
