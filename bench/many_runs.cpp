/*
 * Runs manyTransfers paced vx20 transfers at once, each on its own thread in its own directory,
 * and times them and this process's CPU together. All directories are prepared before any transfer
 * starts. Afterwards each row is relabelled "many8" and set against the paced row of its direction
 * from the alone runs. One summary row per direction is then appended.
 */
#include "many_runs.h"

#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace vx20::bench {

namespace {

// RUSAGE_SELF counts every thread of this process, but not its child processes.
double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The first matching row; nullptr leaves ratioVsAlone unset for rows of that direction.
const RunRow* pacedRowOf(const std::vector<RunRow>& rows, const std::string& direction) {
    for (const RunRow& row : rows) {
        if (row.run == "paced" && row.answerer == "vx20" && row.direction == direction) {
            return &row;
        }
    }
    return nullptr;
}

// Each transfer works in a directory of its own, with the same config.ini as the paced runs,
// so that the image sets and logs of the eight do not meet.
std::string transferDirectory(const std::string& workDir, int index, std::string& error) {
    const std::filesystem::path directory =
        std::filesystem::path(workDir) / ("many8-" + std::to_string(index));
    std::error_code failure;
    std::filesystem::create_directory(directory, failure);
    if (!failure) {
        std::filesystem::copy_file(std::filesystem::path(workDir) / "config.ini",
                                   directory / "config.ini",
                                   std::filesystem::copy_options::overwrite_existing, failure);
    }
    if (failure) {
        error = "cannot prepare " + directory.string() + ": " + failure.message();
    }
    // The path is returned even on failure; the caller checks `error`.
    return directory.string();
}

RunRow summaryOf(const std::vector<RunRow>& rows, const std::string& direction) {
    RunRow summary;
    summary.run = "many8";
    summary.direction = direction;
    summary.answerer = "all";
    // A summary completes only if every row of its direction did; dataPackets are summed and the
    // other figures take the largest value.
    summary.completed = true;
    double worstDeviation = 0;
    for (const RunRow& row : rows) {
        if (row.direction != direction) {
            continue;
        }
        summary.dataPackets += row.dataPackets;
        summary.completed = summary.completed && row.completed;
        const auto keepMax = [](std::optional<double>& into, const std::optional<double>& value) {
            if (value && (!into || *value > *into)) {
                into = value;
            }
        };
        keepMax(summary.elapsedSeconds, row.elapsedSeconds);
        keepMax(summary.wireSeconds, row.wireSeconds);
        keepMax(summary.ratio, row.ratio);
        keepMax(summary.cpuPercent, row.cpuPercent);
        keepMax(summary.turnaroundMedianUs, row.turnaroundMedianUs);
        keepMax(summary.turnaroundP99Us, row.turnaroundP99Us);
        // Keeps the ratio furthest from 1, with its sign: with 1.02 and 0.95 it keeps 0.95. The
        // first ratio always qualifies, and a tie goes to the later row.
        if (row.ratioVsAlone && std::fabs(*row.ratioVsAlone - 1) >= std::fabs(worstDeviation)) {
            worstDeviation = *row.ratioVsAlone - 1;
            summary.ratioVsAlone = row.ratioVsAlone;
        }
    }
    return summary;
}

}  // namespace

std::vector<RunRow> pacedMany(const std::string& workDir, const std::vector<RunRow>& alone) {
    std::vector<RunRow> rows(manyTransfers);
    std::vector<std::string> directories(manyTransfers);
    // Stops at the first directory that cannot be prepared, before any transfer has started.
    for (int i = 0; i < manyTransfers; ++i) {
        directories[i] = transferDirectory(workDir, i, rows[i].problem);
        if (!rows[i].problem.empty()) {
            rows[i].run = "many8";
            return rows;
        }
    }
    // The box threads run in this process (the vx20 programs are children of their own), so
    // this process's processor time over the run is what the eight boxes cost together.
    const double cpuBefore = processCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> transfers;
    for (int i = 0; i < manyTransfers; ++i) {
        // Even indices download and odd ones upload, four of each. Each thread writes only its own
        // rows[i], and neither vector is resized while the threads run.
        transfers.emplace_back([&rows, &directories, i] {
            rows[i] = i % 2 == 0 ? pacedDownload(directories[i]) : pacedUpload(directories[i]);
        });
    }
    for (std::thread& transfer : transfers) {
        transfer.join();
    }
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // For example, 0.8 s of CPU over 4 s of wall time gives 20 %.
    const double boxCpuPercent = 100.0 * (processCpuSeconds() - cpuBefore) / wall;

    for (RunRow& row : rows) {
        row.run = "many8";
        const RunRow* single = pacedRowOf(alone, row.direction);
        if (row.ratio && single != nullptr && single->ratio) {
            // For example, 1.10 here over 1.05 alone gives about 1.048.
            row.ratioVsAlone = *row.ratio / *single->ratio;
        }
    }
    rows.push_back(summaryOf(rows, "download"));
    // The download summary is already in rows when this runs, but its direction keeps it out of
    // the upload summary.
    rows.push_back(summaryOf(rows, "upload"));
    std::printf(
        "  many8: %d transfers side by side in %.3f s; the eight boxes' threads used "
        "%.2f %% of one core together\n",
        manyTransfers, wall, boxCpuPercent);
    return rows;
}

}  // namespace vx20::bench
