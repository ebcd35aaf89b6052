// vx20-bench: measures vx20 against the serial line's own limit and writes the figures to
// bench-results.csv in the working directory. See bench_runs.h for the runs.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_runs.h"

namespace {

using vx20::bench::RunRow;

constexpr const char* resultsFile = "bench-results.csv";
constexpr const char* csvHeader =
    "run,direction,elapsed_s,wire_s,ratio,cpu_pct,turnaround_median_us,turnaround_p99_us,"
    "allocations";

std::string figure(const std::optional<double>& value, int decimals) {
    if (!value) {
        return "";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, *value);
    return text;
}

std::string csvLine(const RunRow& row) {
    return row.run + "," + row.direction + "," + figure(row.elapsedSeconds, 3) + "," +
           figure(row.wireSeconds, 3) + "," + figure(row.ratio, 4) + "," +
           figure(row.cpuPercent, 2) + "," + figure(row.turnaroundMedianUs, 1) + "," +
           figure(row.turnaroundP99Us, 1) + "," +
           (row.allocations ? std::to_string(*row.allocations) : std::string());
}

void printTable(const std::vector<RunRow>& rows) {
    std::printf("%-8s %-9s %7s %9s %9s %7s %8s %11s %10s %9s %7s\n", "run", "direction", "packets",
                "elapsed_s", "wire_s", "ratio", "cpu_pct", "turn_med_us", "turn_p99_us",
                "pkts_per_s", "allocs");
    for (const RunRow& row : rows) {
        std::printf("%-8s %-9s %7zu %9s %9s %7s %8s %11s %10s %9s %7s%s\n", row.run.c_str(),
                    row.direction.c_str(), row.dataPackets, figure(row.elapsedSeconds, 3).c_str(),
                    figure(row.wireSeconds, 3).c_str(), figure(row.ratio, 4).c_str(),
                    figure(row.cpuPercent, 2).c_str(), figure(row.turnaroundMedianUs, 1).c_str(),
                    figure(row.turnaroundP99Us, 1).c_str(), figure(row.packetsPerSecond, 0).c_str(),
                    row.allocations ? std::to_string(*row.allocations).c_str() : "",
                    row.completed ? "" : "  NOT COMPLETED");
    }
}

}  // namespace

int main() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vx20-bench.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("vx20-bench: cannot make a work directory");
        return 1;
    }
    const std::string workDir = pattern;
    std::printf(
        "vx20-bench: paced runs at 115200 baud through the emulated box, then unpaced "
        "runs in process (about a minute)\n");
    std::fflush(stdout);
    std::vector<RunRow> rows;
    for (auto run : {vx20::bench::pacedDownload, vx20::bench::pacedUpload,
                     vx20::bench::unpacedDownload, vx20::bench::unpacedUpload}) {
        rows.push_back(run(workDir));
        const RunRow& row = rows.back();
        std::printf("  %s %s: %s\n", row.run.c_str(), row.direction.c_str(),
                    row.completed ? "completed" : ("FAILED: " + row.problem).c_str());
        std::fflush(stdout);
    }
    printTable(rows);

    std::FILE* csv = std::fopen(resultsFile, "w");
    if (csv == nullptr) {
        std::perror("vx20-bench: cannot write bench-results.csv");
        return 1;
    }
    std::fprintf(csv, "%s\n", csvHeader);
    for (const RunRow& row : rows) {
        std::fprintf(csv, "%s\n", csvLine(row).c_str());
    }
    std::fclose(csv);
    std::printf("written to %s\n", resultsFile);

    bool allCompleted = true;
    for (const RunRow& row : rows) {
        allCompleted = allCompleted && row.completed;
    }
    if (!allCompleted) {
        std::printf("work directory kept for its logs: %s\n", workDir.c_str());
        return 1;
    }
    std::error_code error;
    std::filesystem::remove_all(workDir, error);
    return 0;
}
