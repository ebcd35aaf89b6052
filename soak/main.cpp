// vx20-soak: a seeded campaign of transfers between the real vx20 program and the box
// emulator, with faults drawn at random from everything the emulator can do and from around
// the program, and checks after every transfer. Prints the seed; `--seed N --case K` plays
// one case again by itself.

#include <CLI/CLI.hpp>

#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <random>
#include <thread>

#include "case_run.h"
#include "soak_case.h"

namespace {

using namespace vx20::soak;

// The Count enumerators size the tally arrays, so each new enumerator adds a row or column to them
// and to the printed table.
constexpr std::size_t kKinds = static_cast<std::size_t>(Kind::Count);
constexpr std::size_t kFaults = static_cast<std::size_t>(Fault::Count);
constexpr std::size_t kEndings = static_cast<std::size_t>(Ending::Count);

// One Tally is shared by all workers and is changed only while the mutex is held.
struct Tally {
    std::array<int, kKinds> kinds{};
    std::array<int, kFaults> faults{};
    std::array<int, kFaults> faultsSkipped{};
    // Indexed as [kind][ending], which gives the table one row per kind and one column per ending.
    std::array<std::array<int, kEndings>, kKinds> endings{};
    int violations = 0;
    int notes = 0;
    std::vector<int> failedCases;
    double seconds = 0;
};

void printTable(const Tally& t, std::uint64_t seed) {
    std::printf("\nsoak campaign, seed %llu: %.0f s of transfers\n\n",
                static_cast<unsigned long long>(seed), t.seconds);
    std::printf("%-18s %6s", "transfers", "all");
    for (std::size_t e = 0; e < kEndings; ++e) {
        std::printf(" %16s", endingName(static_cast<Ending>(e)));
    }
    std::printf("\n");
    for (std::size_t k = 0; k < kKinds; ++k) {
        std::printf("%-18s %6d", kindName(static_cast<Kind>(k)), t.kinds[k]);
        for (std::size_t e = 0; e < kEndings; ++e) {
            std::printf(" %16d", t.endings[k][e]);
        }
        std::printf("\n");
    }
    std::printf("\n%-18s %6s %8s\n", "faults", "drawn", "skipped");
    for (std::size_t f = 0; f < kFaults; ++f) {
        std::printf("%-18s %6d %8d\n", faultName(static_cast<Fault>(f)), t.faults[f],
                    t.faultsSkipped[f]);
    }
    std::printf("\nnotes (facts that break no rule): %d\ninvariant violations: %d\n", t.notes,
                t.violations);
    // The caller sorts failedCases first, so the replay lines appear in index order whatever order
    // the workers finished in.
    for (int index : t.failedCases) {
        std::printf("  replay: vx20-soak --seed %llu --case %d\n",
                    static_cast<unsigned long long>(seed), index);
    }
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"vx20-soak: a seeded fault campaign of vx20 against the box emulator",
                 "vx20-soak"};
    std::uint64_t seed = 0;
    int count = 500;
    int onlyCase = -1;
    int jobs = 2;
    RunOptions options;
    options.vx20 = VX20_PROGRAM;
    // The process id in the folder name keeps two campaigns running at the same time from sharing
    // case folders.
    options.workRoot =
        (std::filesystem::temp_directory_path() / ("vx20-soak-" + std::to_string(getpid())))
            .string();
    app.add_option("--seed", seed, "the campaign's seed (default: a new one, printed)");
    app.add_option("--count", count, "transfers to play")->capture_default_str();
    app.add_option("--case", onlyCase, "play only this case of the seed (shows everything)");
    app.add_option("--jobs", jobs, "cases played at once")->check(CLI::Range(1, 2));
    app.add_option("--vx20", options.vx20, "the program under test")->capture_default_str();
    app.add_option("--work", options.workRoot, "folder for the cases' files")
        ->capture_default_str();
    app.add_flag("--verbose", options.verbose, "show the box's lines and vx20's output");
    app.add_flag("--keep", options.keep, "keep every case's folder, not only failed ones");
    CLI11_PARSE(app, argc, argv);
    // A new seed is drawn only when --seed is absent, so an explicit --seed 0 is kept. Seeds drawn
    // here come from random_device's unsigned int range.
    if (app.count("--seed") == 0) {
        seed = std::random_device{}();
    }
    // Each case runs vx20 in a folder of its own: a relative program path would not reach it.
    options.vx20 = std::filesystem::absolute(options.vx20).string();
    std::filesystem::create_directories(options.workRoot);
    // The seed is printed and flushed before any case runs, so it can still be read if the
    // campaign dies part way.
    std::printf("vx20-soak: seed %llu, %d transfers, program %s, files in %s\n",
                static_cast<unsigned long long>(seed), onlyCase >= 0 ? 1 : count,
                options.vx20.c_str(), options.workRoot.c_str());
    std::fflush(stdout);
    if (onlyCase >= 0) {
        options.verbose = true;
        options.keep = true;
        // Together with next starting at onlyCase, this plays exactly one index. Example: --case 7
        // gives next 7 and count 8.
        count = onlyCase + 1;
    }

    Tally tally;
    std::mutex mutex;
    // Each worker takes next++ as its index, so no index is played twice and the indices run from
    // the start value up to count - 1.
    std::atomic<int> next{onlyCase >= 0 ? onlyCase : 0};
    const auto started = std::chrono::steady_clock::now();
    const auto worker = [&] {
        for (int index = next++; index < count; index = next++) {
            // A case depends only on the seed and its index, so how the threads interleave never
            // changes what is played. runCase runs outside the lock, so two cases can be in flight
            // at once.
            const SoakCase c = drawCase(seed, index);
            const CaseResult r = runCase(c, options);
            // The lock covers printing as well as the tally, so the lines of one case never mix
            // with another case's lines.
            std::lock_guard<std::mutex> lock(mutex);
            const auto k = static_cast<std::size_t>(c.kind);
            ++tally.kinds[k];
            ++tally.endings[k][static_cast<std::size_t>(r.ending)];
            // Faults of a Skipped case go to their own column, so the drawn column counts only
            // faults that were played.
            for (Fault f : c.faults) {
                ++(r.ending == Ending::Skipped ? tally.faultsSkipped
                                               : tally.faults)[static_cast<std::size_t>(f)];
            }
            tally.notes += static_cast<int>(r.notes.size());
            std::printf("[%4d] %5.1f s %-16s %s\n", index, r.seconds, endingName(r.ending),
                        c.describe().c_str());
            for (const auto& n : r.notes) {
                std::printf("         note: %s\n", n.c_str());
            }
            for (const auto& v : r.violations) {
                std::printf("         VIOLATION: %s\n", v.c_str());
            }
            // A case is listed for replay only when it has violations; its ending alone does not
            // count it as failed.
            if (!r.violations.empty()) {
                tally.violations += static_cast<int>(r.violations.size());
                tally.failedCases.push_back(index);
                std::printf("         files kept in %s/case-%d\n", options.workRoot.c_str(), index);
            }
            std::fflush(stdout);
        }
    };
    std::vector<std::thread> threads;
    // With --case only one thread runs, even when --jobs is 2.
    for (int j = 0; j < (onlyCase >= 0 ? 1 : jobs); ++j) {
        threads.emplace_back(worker);
    }
    for (auto& t : threads) {
        t.join();
    }
    tally.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::sort(tally.failedCases.begin(), tally.failedCases.end());
    printTable(tally, seed);
    if (tally.violations == 0 && !options.keep) {
        std::error_code ec;
        // filesystem::remove deletes only an empty folder, so the folder stays whenever a case
        // folder is still in it. The error code swallows that failure.
        std::filesystem::remove(options.workRoot, ec);
    }
    // The exit status is 1 when any violation was found, whatever the endings were.
    return tally.violations == 0 ? 0 : 1;
}
