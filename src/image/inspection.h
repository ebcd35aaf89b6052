#pragma once
// The check of an image set or a .urt file frame by frame, the way an upload would step
// through it: what each file holds, and whether it can be uploaded as it is.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "format/frame.h"
#include "format/partition.h"

namespace vx20 {

// What one partition file, or the stream of a .urt file, holds.
struct StreamReport {
    std::string title;  // partition name, or "URT stream"
    std::string path;
    bool missing = false;
    bool unreadable = false;
    std::size_t size = 0;

    bool tooShortForHeader = false;  // the header's count byte lies beyond the file
    std::optional<HeaderFields> header;
    bool headerTooLong = false;   // the header frame would not fit a packet buffer
    bool headerCutShort = false;  // the file ends inside the header frame
    bool headerNoStx = false;
    bool headerBadEnd = false;
    bool headerBadSum = false;  // never checked on the line: a note, not a fault

    std::int64_t announced = 0;  // data packets an upload sends: N, or T - 1 for a .urt
    std::optional<std::int64_t> headerCount;  // a .urt header's own count, which T overrides

    std::size_t dataFrames = 0;
    std::vector<std::size_t> badSumAt;      // file offsets of frames with a wrong sum field
    std::vector<std::size_t> badEndAt;      // ... whose end byte is not ETX
    std::vector<std::size_t> misalignedAt;  // ... not 2069 bytes long where that matters
    std::optional<std::size_t> cutShortAt;  // a last frame that the file ends inside
    std::optional<std::size_t> noStxAt;     // where a frame should begin but no STX is

    bool sound() const;
};

// Walks the frames of `data` from `base` (0 for a partition file, 6 for a .urt file).
// `urtCount` is T of a .urt file. Every offset is checked against `size`.
StreamReport inspectStream(const std::uint8_t* data, std::size_t size, std::size_t base,
                           Partition partition, std::optional<std::uint32_t> urtCount);

// How the inspection reaches the files it reads: a program gives its platform's calls,
// which take a path of UTF-8 text on every system.
struct InspectedFiles {
    std::FILE* (*open)(const char* path, const char* mode);  // as std::fopen
    bool (*exists)(const char* path);
};

// Every file an upload of `path` sends, inspected: the `selected` partitions of an image
// set in sending order, or the one stream of a .urt file (`urt`).
struct UploadVerdict {
    std::vector<StreamReport> files;

    bool sound() const;
};
UploadVerdict inspectUpload(const InspectedFiles& files, const std::string& path, bool urt,
                            const std::array<bool, partitionCount>& selected);

// Reads and inspects one file; a missing or unreadable file is reported as such.
StreamReport inspectPartitionFile(const InspectedFiles& files, const std::string& path,
                                  Partition partition);
StreamReport inspectUrtFile(const InspectedFiles& files, const std::string& path);

// The partition file names of an image set: the path less its last 3 characters, then the
// suffix; empty when the path cannot name an image set (under 3 or over 259 characters).
std::string partitionPath(const std::string& path, Partition partition);

}  // namespace vx20
