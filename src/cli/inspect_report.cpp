// Prints what `vx20 inspect` found: one block per partition (or for the .urt stream) and a
// verdict. Colours only on a terminal.

#include "cli/inspect.h"
#include "platform/terminal.h"
#include "transfer/upload.h"

namespace vx20::cli {

namespace {

constexpr std::size_t offsetsListed = 5;  // offsets shown per kind of fault; the rest counted

struct Style {
    const char* bad;
    const char* good;
    const char* plain;
};
constexpr Style terminalStyle{"\033[1;31m", "\033[32m", "\033[0m"};
constexpr Style pipeStyle{"", "", ""};

void listOffsets(std::FILE* out, const Style& style, const char* what,
                 const std::vector<std::size_t>& offsets) {
    if (offsets.empty()) {
        return;
    }
    std::fprintf(out, "    %sproblem:%s %zu %s, at offset", style.bad, style.plain, offsets.size(),
                 what);
    for (std::size_t i = 0; i < offsets.size() && i < offsetsListed; ++i) {
        std::fprintf(out, "%s %zu", i == 0 ? "" : ",", offsets[i]);
    }
    if (offsets.size() > offsetsListed) {
        std::fprintf(out, " and %zu more", offsets.size() - offsetsListed);
    }
    std::fputc('\n', out);
}

void problem(std::FILE* out, const Style& style, const std::string& text) {
    std::fprintf(out, "    %sproblem:%s %s\n", style.bad, style.plain, text.c_str());
}

void printReport(std::FILE* out, const Style& style, const StreamReport& report) {
    std::fprintf(out, "  %s: %s", report.title.c_str(), report.path.c_str());
    if (report.missing) {
        std::fprintf(out, "\n    %sproblem:%s the file is missing\n", style.bad, style.plain);
        return;
    }
    if (report.unreadable) {
        std::fprintf(out, "\n    %sproblem:%s the file cannot be read\n", style.bad, style.plain);
        return;
    }
    std::fprintf(out, " (%zu bytes)\n", report.size);
    if (report.tooShortForHeader) {
        problem(out, style, "the file is too short to hold a header packet");
        return;
    }
    const HeaderFields& header = *report.header;
    std::fprintf(out, "    header: length %u (%zu bytes), ", unsigned{header.length},
                 std::size_t{header.length} + frameOverhead);
    if (report.headerCount) {
        std::fprintf(out, "its count %d is not used; the file announces %lld data packets\n",
                     static_cast<int>(*report.headerCount),
                     static_cast<long long>(report.announced));
    } else {
        std::fprintf(out, "announces %lld data packets\n",
                     static_cast<long long>(report.announced));
    }
    if (report.headerNoStx) {
        problem(out, style, "the header does not begin with STX");
    }
    if (report.headerCutShort) {
        problem(out, style, "the file ends inside the header packet");
        return;
    }
    if (report.headerBadEnd) {
        problem(out, style, "the header's end byte is not ETX");
    }
    if (report.headerBadSum) {
        std::fputs("    note: the header's sum field does not match (not checked on the line)\n",
                   out);
    }
    std::fprintf(out, "    data frames: %zu stored\n", report.dataFrames);
    listOffsets(out, style, "with a wrong sum field", report.badSumAt);
    listOffsets(out, style, "whose end byte is not ETX", report.badEndAt);
    listOffsets(out, style, "not 2069 bytes long before the last (the upload would go out of step)",
                report.misalignedAt);
    if (report.cutShortAt) {
        problem(out, style,
                "the file ends inside the frame at offset " + std::to_string(*report.cutShortAt));
    }
    if (report.noStxAt) {
        problem(out, style, "no frame begins at offset " + std::to_string(*report.noStxAt));
    }
    if (report.announced < 0) {
        problem(out, style,
                "the packet count of the prefix is 0 or too large: nothing would be sent");
    } else if (static_cast<std::int64_t>(report.dataFrames) != report.announced) {
        problem(out, style,
                std::to_string(report.dataFrames) + " data frames stored, " +
                    std::to_string(report.announced) + " announced");
    }
    if (report.sound()) {
        std::fprintf(out, "    %sok%s\n", style.good, style.plain);
    }
}

}  // namespace

int runInspectCommand(const std::string& path, Streams streams) {
    const Style& style = platform::isTerminal(streams.out) ? terminalStyle : pipeStyle;
    std::FILE* out = streams.out;
    bool sound = true;
    std::string soundNames;  // partitions that could still be sent with --only
    if (isUrtName(fileNamePart(path).c_str()) == 1) {
        std::fprintf(out, "URT file %s\n", path.c_str());
        const StreamReport report = inspectUrtFile(path);
        printReport(out, style, report);
        sound = report.sound();
    } else {
        std::fprintf(out, "Image set %s\n", path.c_str());
        for (const auto& info : partitionTable) {
            const StreamReport report =
                inspectPartitionFile(partitionPath(path, info.partition), info.partition);
            printReport(out, style, report);
            sound = sound && report.sound();
            if (report.sound()) {
                soundNames += (soundNames.empty() ? "" : ",") + std::string(info.cliName);
            }
        }
    }
    if (sound) {
        std::fprintf(out, "%sResult: sound, it can be uploaded as it is.%s\n", style.good,
                     style.plain);
    } else {
        // The verdict stays the last line; the way out comes before it.
        if (!soundNames.empty()) {
            std::fprintf(out, "The sound partitions alone can be sent with --only %s\n",
                         soundNames.c_str());
        }
        std::fprintf(out, "%sResult: NOT sound, it cannot be uploaded as it is.%s\n", style.bad,
                     style.plain);
    }
    std::fflush(out);
    return sound ? exitOk : exitFailed;
}

}  // namespace vx20::cli
