// The faults `vx20 inspect` found in a file, in words: printed by `inspect` and given by
// `upload` as its reason to send nothing.

#include <string>

#include "cli/inspect.h"

namespace vx20::cli {

namespace {

// Keeps a long list of bad frames to one readable line.
constexpr std::size_t offsetsListed = 5;  // offsets named per kind of fault; the rest counted

std::string offsetList(const char* what, const std::vector<std::size_t>& offsets) {
    // Offsets {10, 20} give "2 data frames with a wrong sum field, at offset 10, 20". Seven
    // offsets list the first five and end with " and 2 more".
    std::string text = std::to_string(offsets.size()) + " data frame" +
                       (offsets.size() == 1 ? " " : "s ") + what + ", at offset";
    for (std::size_t i = 0; i < offsets.size() && i < offsetsListed; ++i) {
        text += (i == 0 ? " " : ", ") + std::to_string(offsets[i]);
    }
    if (offsets.size() > offsetsListed) {
        text += " and " + std::to_string(offsets.size() - offsetsListed) + " more";
    }
    return text;
}

}  // namespace

std::vector<std::string> problemsOf(const StreamReport& report) {
    std::vector<std::string> problems;
    // A missing, unreadable or headerless file returns this one problem alone, because nothing
    // further about it is reported.
    if (report.missing) {
        return {"the file is missing"};
    }
    if (report.unreadable) {
        return {"the file cannot be read"};
    }
    if (report.tooShortForHeader || !report.header) {
        return {"the file is too short to hold a header packet"};
    }
    // A header without STX is recorded, but the checks go on.
    if (report.headerNoStx) {
        problems.emplace_back("the header does not begin with STX");
    }
    // An overlong header ends the list here, so no frame faults are reported after it.
    if (report.headerTooLong) {
        problems.push_back("the header's length " + std::to_string(report.header->length) +
                           " makes a packet longer than " + std::to_string(packetBufferSize) +
                           " bytes");
        return problems;
    }
    // A file that ends inside the header also ends the list, after any STX fault already recorded.
    if (report.headerCutShort) {
        problems.emplace_back("the file ends inside the header packet");
        return problems;
    }
    if (report.headerBadEnd) {
        problems.emplace_back("the header's end byte is not ETX");
    }
    if (!report.badSumAt.empty()) {
        problems.push_back(offsetList("with a wrong sum field", report.badSumAt));
    }
    if (!report.badEndAt.empty()) {
        problems.push_back(offsetList("whose end byte is not ETX", report.badEndAt));
    }
    if (!report.misalignedAt.empty()) {
        problems.push_back(
            offsetList("not 2069 bytes long before the last (the upload would go out of step)",
                       report.misalignedAt));
    }
    if (report.cutShortAt) {
        problems.push_back("the file ends inside the frame at offset " +
                           std::to_string(*report.cutShortAt));
    }
    if (report.noStxAt) {
        problems.push_back("no frame begins at offset " + std::to_string(*report.noStxAt));
    }
    // A negative announced count stands for the refused prefix count, so the stored-frame
    // comparison is skipped for it.
    if (report.announced < 0) {
        problems.emplace_back(
            "the packet count of the prefix is 0 or too large: nothing would be sent");
    } else if (static_cast<std::int64_t>(report.dataFrames) != report.announced) {
        problems.push_back(std::to_string(report.dataFrames) + " data frames stored, " +
                           std::to_string(report.announced) + " announced");
    }
    return problems;
}

}  // namespace vx20::cli
