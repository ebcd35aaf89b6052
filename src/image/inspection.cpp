/*
 * Checks a partition file or a .urt stream in memory the way an upload would step through it. A
 * file is read whole, then inspectStream takes the header fields, sizes and checks the header
 * frame, and hands the offset after it to walkDataFrames, which records the offset of every faulty
 * frame in the report. StreamReport::sound folds a report into one answer, and inspectUpload
 * gathers one report per file an upload would send.
 */
#include "image/inspection.h"

#include <array>
#include <cstdio>
#include <memory>

#include "format/urt_layout.h"
#include "image/image_set.h"

namespace vx20 {

namespace {

constexpr const char* urtTitle = "URT stream";  // the report's heading for a .urt file

// Reads 16 KiB blocks until fread returns 0; ferror then tells a read error from the end of the
// file, so a failing read gives nothing rather than a truncated copy. The unique_ptr closes the
// file on every return.
std::optional<std::vector<std::uint8_t>> readWholeFile(const InspectedFiles& files,
                                                       const std::string& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(files.open(path.c_str(), "rb"),
                                                         std::fclose);
    if (!file) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    std::array<std::uint8_t, 16384> block{};
    std::size_t got = 0;
    while ((got = std::fread(block.data(), 1, block.size(), file.get())) > 0) {
        bytes.insert(bytes.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got));
    }
    if (std::ferror(file.get()) != 0) {
        return std::nullopt;
    }
    return bytes;
}

// Walks the data frames from `offset` to the end of the file.
void walkDataFrames(const std::uint8_t* data, std::size_t size, std::size_t offset,
                    StreamReport& report) {
    // Kept until the walk ends, because whether a short frame is excused depends on its being the
    // last one, which is known only then.
    std::vector<std::size_t> notFull;  // frames of another size than a full packet
    std::size_t lastFrameAt = 0;
    while (offset < size) {
        const std::size_t left = size - offset;
        // Fewer than 4 bytes cannot hold the length field, so the walk stops: 3 trailing bytes are
        // reported as cut short.
        if (left < lengthFieldEnd) {
            report.cutShortAt = offset;
            break;
        }
        const std::uint8_t* frame = data + offset;
        if (frame[0] != STX) {
            report.noStxAt = offset;
            break;
        }
        const std::size_t length = frameLength(frame);
        // Example: L = 2060 gives 2060 + 9 = 2069 bytes, a full packet.
        const std::size_t frameSize = length + frameOverhead;
        // Checked before the sum and end byte are read, so those reads stay inside the file.
        if (frameSize > left) {
            report.cutShortAt = offset;
            break;
        }
        // A bad sum or end byte is recorded but does not stop the walk: the length field still
        // gives the next frame's offset.
        if (frameSum(frame, length) != frameSumField(frame, length)) {
            report.badSumAt.push_back(offset);
        }
        if (frame[length + endByteOffset] != ETX) {
            report.badEndAt.push_back(offset);
        }
        if (frameSize != fullPacketSize) {
            notFull.push_back(offset);
        }
        lastFrameAt = offset;
        ++report.dataFrames;
        offset += frameSize;
    }
    // An upload sends 2069 bytes from the file per packet: a shorter frame is fine only at
    // the very end, and a longer one never goes out whole.
    const bool endsCleanly = !report.cutShortAt && !report.noStxAt;
    // Example: frames of 2069, 2069 and 500 bytes ending the file pass; a 500-byte frame followed
    // by a 2069-byte one is misaligned. When the walk stopped at a cut or a missing STX, even a
    // short last frame is listed.
    for (std::size_t at : notFull) {
        const std::size_t frameSize = frameLength(data + at) + frameOverhead;
        const bool lastShort = endsCleanly && at == lastFrameAt && frameSize < fullPacketSize;
        if (!lastShort) {
            report.misalignedAt.push_back(at);
        }
    }
}

}  // namespace

// The header's count must be matched exactly: a header announcing 16 packets with 15 data frames
// is not sound, and a negative count never is.
bool StreamReport::sound() const {
    return !missing && !unreadable && !tooShortForHeader && header && !headerTooLong &&
           !headerCutShort && !headerNoStx && !headerBadEnd && badSumAt.empty() &&
           badEndAt.empty() && misalignedAt.empty() && !cutShortAt && !noStxAt && announced >= 0 &&
           static_cast<std::int64_t>(dataFrames) == announced;
}

StreamReport inspectStream(const std::uint8_t* data, std::size_t size, std::size_t base,
                           Partition partition, std::optional<std::uint32_t> urtCount) {
    StreamReport report;
    report.size = size;
    // A .urt file of exactly 6 bytes has no header byte at all.
    if (base >= size) {
        report.tooShortForHeader = true;
        return report;
    }
    const std::uint8_t* header = data + base;
    const std::size_t available = size - base;
    // The bound is measured from the header's STX, not from the start of the file.
    report.header = readHeaderFields(header, available, partition);
    if (!report.header) {
        report.tooShortForHeader = true;
        return report;
    }
    if (urtCount) {
        // T counts the header packet too; as a signed 32-bit number, as the upload takes it.
        report.announced = static_cast<std::int64_t>(static_cast<std::int32_t>(*urtCount)) - 1;
        // For a .urt file the header's own count is kept only for the report; the frame count is
        // compared with T - 1.
        report.headerCount = report.header->announced;
    } else {
        report.announced = report.header->announced;
    }
    // A missing STX is noted, but the frame is still sized and checked from its length field.
    report.headerNoStx = header[0] != STX;
    const std::size_t headerSize = std::size_t{report.header->length} + frameOverhead;
    // The upload reads the header into a packet buffer and refuses a longer one: by then
    // the partitions before it have been sent.
    if (headerSize > packetBufferSize) {
        // Checked before the cut: a frame over 3000 bytes is reported as too long even when the
        // file also ends inside it. No data frames are walked after either return.
        report.headerTooLong = true;
        return report;
    }
    if (headerSize > available) {
        report.headerCutShort = true;
        return report;
    }
    report.headerBadEnd = header[report.header->length + endByteOffset] != ETX;
    report.headerBadSum =
        frameSum(header, report.header->length) != frameSumField(header, report.header->length);
    walkDataFrames(data, size, base + headerSize, report);
    return report;
}

std::string partitionPath(const std::string& path, Partition partition) {
    PathBuffer name{};
    // An empty result when the path cannot name an image set.
    return partitionFileName(path.c_str(), partition, name) ? std::string(name.data())
                                                            : std::string();
}

StreamReport inspectPartitionFile(const InspectedFiles& files, const std::string& path,
                                  Partition partition) {
    StreamReport report;
    // Tested first so that a file that does not exist is told apart from one that cannot be read.
    if (!files.exists(path.c_str())) {
        report.missing = true;
    } else {
        const auto bytes = readWholeFile(files, path);
        if (!bytes) {
            report.unreadable = true;
        } else {
            // inspectStream returns a fresh report, so the title and path are set only after it.
            report = inspectStream(bytes->data(), bytes->size(), 0, partition, std::nullopt);
        }
    }
    report.title = partitionInfo(partition).labelText;
    report.path = path;
    return report;
}

StreamReport inspectUrtFile(const InspectedFiles& files, const std::string& path) {
    StreamReport report;
    const auto bytes = readWholeFile(files, path);
    if (!bytes) {
        // Whether the file exists decides between missing and unreadable, as the read alone cannot
        // tell.
        report.missing = !files.exists(path.c_str());
        report.unreadable = !report.missing;
    } else if (bytes->size() < urtHeaderAt) {
        report.size = bytes->size();
        report.tooShortForHeader = true;
    } else {
        const std::uint32_t count = urtPacketCount(bytes->data());
        // The header's count byte is read only for the report; the Eeprom rule never applies.
        report = inspectStream(bytes->data(), bytes->size(), urtHeaderAt, Partition::FlashDatabase,
                               count);
    }
    report.title = urtTitle;
    report.path = path;
    return report;
}

bool UploadVerdict::sound() const {
    // An empty list, such as an image set with no partition selected, counts as sound.
    for (const StreamReport& file : files) {
        if (!file.sound()) {
            return false;
        }
    }
    return true;
}

UploadVerdict inspectUpload(const InspectedFiles& files, const std::string& path, bool urt,
                            const std::array<bool, partitionCount>& selected) {
    UploadVerdict verdict;
    if (urt) {
        verdict.files.push_back(inspectUrtFile(files, path));
        return verdict;
    }
    // `selected` is indexed like partitionTable, so the reports follow the sending order.
    for (std::size_t i = 0; i < partitionTable.size(); ++i) {
        if (selected[i]) {
            const Partition partition = partitionTable[i].partition;
            verdict.files.push_back(
                inspectPartitionFile(files, partitionPath(path, partition), partition));
        }
    }
    return verdict;
}

}  // namespace vx20
