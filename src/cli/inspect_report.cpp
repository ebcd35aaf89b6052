// Prints what `vx20 inspect` found: one block per partition (or for the .urt stream) and a
// verdict. Colours only on a terminal.

#include "cli/inspect.h"
#include "cli/output.h"
#include "platform/terminal.h"
#include "transfer/upload.h"

namespace vx20::cli {

namespace {

// Text put around words to colour them. Each field is either an escape sequence or empty.
struct Style {
    const char* bad;
    const char* good;
    const char* plain;
};
// ANSI escapes for bold red, green and reset.
constexpr Style terminalStyle{"\033[1;31m", "\033[32m", "\033[0m"};
// All empty, so piped output carries no escape bytes.
constexpr Style pipeStyle{"", "", ""};

void printProblems(std::FILE* out, const Style& style, const StreamReport& report) {
    for (const std::string& text : problemsOf(report)) {
        print(out, "    %sproblem:%s %s\n", style.bad, style.plain, text.c_str());
    }
}

void printReport(std::FILE* out, const Style& style, const StreamReport& report) {
    print(out, "  %s: %s", report.title.c_str(), report.path.c_str());
    // A missing or unreadable file has no size or header to show, so only its path and problem are
    // printed.
    if (report.missing || report.unreadable) {
        put(out, "\n");
        printProblems(out, style, report);
        return;
    }
    print(out, " (%zu bytes)\n", report.size);
    if (report.header) {
        const HeaderFields& header = *report.header;
        // The byte figure adds frameOverhead to the header's length, to give the whole packet's
        // size on the line.
        print(out, "    header: length %u (%zu bytes), ", unsigned{header.length},
              std::size_t{header.length} + frameOverhead);
        // When the header carries a count of its own, it is shown but marked unused. The file's
        // announced count is the one that matters.
        if (report.headerCount) {
            print(out, "its count %d is not used; the file announces %lld data packets\n",
                  static_cast<int>(*report.headerCount), static_cast<long long>(report.announced));
        } else {
            print(out, "announces %lld data packets\n", static_cast<long long>(report.announced));
        }
        // The sum note and the frame count appear only when the header packet itself is whole and
        // of a valid length.
        if (!report.headerTooLong && !report.headerCutShort) {
            if (report.headerBadSum) {
                put(out,
                    "    note: the header's sum field does not match (not checked on the line)\n");
            }
            print(out, "    data frames: %zu stored\n", report.dataFrames);
        }
    }
    printProblems(out, style, report);
    // "ok" is printed only for a sound report, after any problems; a sound report has none.
    if (report.sound()) {
        print(out, "    %sok%s\n", style.good, style.plain);
    }
}

}  // namespace

int runInspectCommand(const std::string& path, Streams streams) {
    // Colour is used only when out is a terminal.
    const Style& style = platform::isTerminal(streams.out) ? terminalStyle : pipeStyle;
    std::FILE* out = streams.out;
    std::string soundNames;  // partitions that could still be sent with --only
    const bool urt = isUrtName(fileNamePart(path).c_str()) == 1;
    print(out, "%s %s\n", urt ? "URT file" : "Image set", path.c_str());
    // Every partition is selected, so each file of the set is inspected and reported, whatever
    // --only would choose.
    std::array<bool, partitionCount> all{};
    all.fill(true);
    const UploadVerdict verdict = inspectUpload(platformFiles, path, urt, all);
    for (std::size_t i = 0; i < verdict.files.size(); ++i) {
        const StreamReport& report = verdict.files[i];
        printReport(out, style, report);
        // The files are indexed in step with partitionTable, so index i gives the cliName to
        // suggest. A .urt file has no partitions to suggest.
        if (!urt && report.sound()) {
            soundNames += (soundNames.empty() ? "" : ",") + std::string(partitionTable[i].cliName);
        }
    }
    const bool sound = verdict.sound();
    if (sound) {
        print(out, "%sResult: sound, it can be uploaded as it is.%s\n", style.good, style.plain);
    } else {
        // The verdict stays the last line; the way out comes before it.
        if (!soundNames.empty()) {
            print(out, "The sound partitions alone can be sent with --only %s\n",
                  soundNames.c_str());
        }
        print(out, "%sResult: NOT sound, it cannot be uploaded as it is.%s\n", style.bad,
              style.plain);
    }
    std::fflush(out);
    // The exit status is 0 when the whole file is sound. Any fault gives 1, even when some
    // partitions could still be sent.
    return sound ? exitOk : exitFailed;
}

}  // namespace vx20::cli
