// vx20-bench: measures vx20 against the serial line's own limit and writes the figures to
// bench-results.csv in the working directory. See bench_runs.h for the runs.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_runs.h"
#include "floor_runs.h"
#include "many_runs.h"
#include "soak_runs.h"

namespace {

using vx20::bench::RunRow;

// Written relative to the process's working directory, not the temporary work directory, so it
// survives the cleanup at the end of main.
constexpr const char* resultsFile = "bench-results.csv";
// Column order must match the order csvLine joins its fields in; packetsPerSecond and dataPackets
// appear only in the printed table, the resident-memory columns only here.
constexpr const char* csvHeader =
    "run,direction,answerer,elapsed_s,wire_s,ratio,cpu_pct,turnaround_median_us,"
    "turnaround_p99_us,turn_vs_floor_median,turn_vs_floor_p99,allocations,ratio_vs_alone,"
    "resident_first10_kib,resident_last_kib";

// Formats an optional figure with a fixed number of decimals, or an empty field when it was never
// set, so missing figures leave blank CSV cells and table columns; for example 1.23456 with 3
// decimals gives 1.235.
std::string figure(const std::optional<double>& value, int decimals) {
    if (!value) {
        return "";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, *value);
    return text;
}

std::string csvLine(const RunRow& row) {
    // Fields are joined with plain commas and no quoting; integer figures go through to_string and
    // so carry no decimals.
    return row.run + "," + row.direction + "," + row.answerer + "," +
           figure(row.elapsedSeconds, 3) + "," + figure(row.wireSeconds, 3) + "," +
           figure(row.ratio, 4) + "," + figure(row.cpuPercent, 2) + "," +
           figure(row.turnaroundMedianUs, 1) + "," + figure(row.turnaroundP99Us, 1) + "," +
           figure(row.turnVsFloorMedian, 2) + "," + figure(row.turnVsFloorP99, 2) + "," +
           (row.allocations ? std::to_string(*row.allocations) : std::string()) + "," +
           figure(row.ratioVsAlone, 4) + "," +
           (row.residentFirstKiB ? std::to_string(*row.residentFirstKiB) : std::string()) + "," +
           (row.residentLastKiB ? std::to_string(*row.residentLastKiB) : std::string());
}

void printTable(const std::vector<RunRow>& rows) {
    // Row formats mirror the header's widths; a row that did not complete gets a trailing NOT
    // COMPLETED marker so failures stand out.
    std::printf("%-8s %-9s %-5s %7s %9s %9s %7s %7s %11s %11s %7s %7s %9s %6s %8s\n", "run",
                "direction", "prog", "packets", "elapsed_s", "wire_s", "ratio", "cpu_pct",
                "turn_med_us", "turn_p99_us", "vs_fl_m", "vs_fl_99", "pkts_per_s", "allocs",
                "vs_alone");
    for (const RunRow& row : rows) {
        std::printf("%-8s %-9s %-5s %7zu %9s %9s %7s %7s %11s %11s %7s %7s %9s %6s %8s%s\n",
                    row.run.c_str(), row.direction.c_str(), row.answerer.c_str(), row.dataPackets,
                    figure(row.elapsedSeconds, 3).c_str(), figure(row.wireSeconds, 3).c_str(),
                    figure(row.ratio, 4).c_str(), figure(row.cpuPercent, 2).c_str(),
                    figure(row.turnaroundMedianUs, 1).c_str(),
                    figure(row.turnaroundP99Us, 1).c_str(),
                    figure(row.turnVsFloorMedian, 2).c_str(), figure(row.turnVsFloorP99, 2).c_str(),
                    figure(row.packetsPerSecond, 0).c_str(),
                    row.allocations ? std::to_string(*row.allocations).c_str() : "",
                    figure(row.ratioVsAlone, 4).c_str(), row.completed ? "" : "  NOT COMPLETED");
    }
}

// Sets each vx20 row's turnaround against the floor row of the same run and direction.
void compareWithFloor(std::vector<RunRow>& rows) {
    // Each non-floor row is matched against every floor row; if more than one floor row has the
    // same run and direction, the last one scanned sets the ratio.
    for (RunRow& row : rows) {
        if (row.answerer == "floor") {
            continue;
        }
        for (const RunRow& floor : rows) {
            if (floor.answerer != "floor" || floor.run != row.run ||
                floor.direction != row.direction) {
                continue;
            }
            // A ratio is set only when both turnarounds were measured and the floor's is positive,
            // keeping division by zero out; e.g. 300 us over a floor of 120 us gives 2.5.
            if (row.turnaroundMedianUs && floor.turnaroundMedianUs &&
                *floor.turnaroundMedianUs > 0) {
                row.turnVsFloorMedian = *row.turnaroundMedianUs / *floor.turnaroundMedianUs;
            }
            if (row.turnaroundP99Us && floor.turnaroundP99Us && *floor.turnaroundP99Us > 0) {
                row.turnVsFloorP99 = *row.turnaroundP99Us / *floor.turnaroundP99Us;
            }
        }
    }
}

}  // namespace

// Arguments name the runs to make (paced-download, paced-upload, unpaced-download,
// unpaced-upload, many8, soak-memory); none: all of them but soak-memory, the long one. Each
// of the first four is preceded by its floor run; many8 is set against the paced runs, and
// makes them first when they were not named.
int main(int argc, char** argv) {
    const std::vector<std::string> chosen(argv + 1, argv + argc);
    // mkdtemp replaces the trailing XXXXXX in place, which is why the string's own writable buffer
    // is passed and workDir is copied only afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "vx20-bench.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("vx20-bench: cannot make a work directory");
        return 1;
    }
    const std::string workDir = pattern;
    // Every run starts in the work directory. PacketLength in its config.ini makes the
    // download read it again at every partition, as the desktop program does.
    if (std::FILE* config = std::fopen((workDir + "/config.ini").c_str(), "w")) {
        // Reached only when the file opened; otherwise the runs go on without a config.ini.
        std::fputs("[OPTIONS]\nPacketLength=2048\n", config);
        std::fclose(config);
    }
    std::printf(
        "vx20-bench: paced runs at 115200 baud through the emulated box, then unpaced "
        "runs in process, each after its floor run, then eight paced transfers at once "
        "(about two minutes; soak-memory, when named, about three more)\n");
    std::fflush(stdout);
    // Each entry pairs a run's name with its floor run and its vx20 run, both taking the work
    // directory and returning one row.
    struct Run {
        const char* name;
        RunRow (*floor)(const std::string&);
        RunRow (*run)(const std::string&);
    };
    using namespace vx20::bench;
    const Run runs[] = {
        {"paced-download", pacedFloorDownload, pacedDownload},
        {"paced-upload", pacedFloorUpload, pacedUpload},
        {"unpaced-download", unpacedFloorDownload, unpacedDownload},
        {"unpaced-upload", unpacedFloorUpload, unpacedUpload},
    };
    const auto named = [&chosen](const char* name) {
        return std::find(chosen.begin(), chosen.end(), name) != chosen.end();
    };
    const auto report = [](const char* name, const RunRow& row) {
        std::printf("  %s (%s): %s\n", name, row.answerer.c_str(),
                    row.completed ? "completed" : ("FAILED: " + row.problem).c_str());
        std::fflush(stdout);
    };
    std::vector<RunRow> rows;
    for (const Run& run : runs) {
        if (!chosen.empty() && !named(run.name)) {
            continue;
        }
        // The floor run goes first so each floor row precedes its vx20 row; both rows are kept and
        // reported whether or not they completed.
        for (const auto make : {run.floor, run.run}) {
            rows.push_back(make(workDir));
            report(run.name, rows.back());
        }
    }
    if (chosen.empty() || named("many8")) {
        // Each direction's transfer alone, when the paced runs were not made already.
        for (const char* name : {"paced-download", "paced-upload"}) {
            // When arguments were given but this paced run was not among them, it is made now;
            // with no arguments it already ran in the loop above.
            if (!chosen.empty() && !named(name)) {
                rows.push_back(name == std::string("paced-download") ? pacedDownload(workDir)
                                                                     : pacedUpload(workDir));
                report(name, rows.back());
            }
        }
        // pacedMany receives the rows gathered so far, which is why the paced runs must already be
        // in them.
        for (const RunRow& row : pacedMany(workDir, rows)) {
            rows.push_back(row);
            report("many8", row);
        }
    }
    if (named("soak-memory")) {
        for (const RunRow& row : soakMemory(workDir)) {
            rows.push_back(row);
            report("soak-memory", row);
        }
    }
    // Floor ratios are filled in only after all runs, once every floor row is in the list.
    compareWithFloor(rows);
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

    // Any row that did not complete makes the exit status 1 and leaves the work directory with its
    // logs in place.
    bool allCompleted = true;
    for (const RunRow& row : rows) {
        allCompleted = allCompleted && row.completed;
    }
    if (!allCompleted) {
        std::printf("work directory kept for its logs: %s\n", workDir.c_str());
        return 1;
    }
    std::error_code error;
    // Removal failures are caught in error and ignored, so they never change the exit status of 0.
    std::filesystem::remove_all(workDir, error);
    return 0;
}
