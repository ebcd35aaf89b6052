#pragma once
// The box's image: five partitions, each a header frame followed by data frames. It is
// generated from a seed (deterministic) or read from an image set on disk, and it can be
// written out as an image set or a .urt stream, so tests compare it with what the PC stored.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "box/box_frame.h"
#include "format/partition.h"

namespace vx20::box {

// One partition: frames[0] is the header frame, the rest are the data frames in order.
struct ImagePartition {
    std::vector<Bytes> frames;

    std::size_t dataFrameCount() const { return frames.empty() ? 0 : frames.size() - 1; }
    // The header and the first `dataFrames` data frames back to back: what a partition file
    // holds after that many accepted data packets.
    Bytes joined(std::size_t dataFrames) const;
    Bytes joined() const { return joined(dataFrameCount()); }
};

struct BoxImage {
    std::array<ImagePartition, partitionCount> partitions;

    ImagePartition& operator[](Partition p) { return partitions[static_cast<std::size_t>(p)]; }
    const ImagePartition& operator[](Partition p) const {
        return partitions[static_cast<std::size_t>(p)];
    }
};

// What to generate. Each partition gets `counts[p]` in its header's count byte and as many
// data packets as that byte announces (16 per unit; an Eeprom Database count of 1 means 4).
struct ImageRecipe {
    std::array<std::uint8_t, partitionCount> counts{1, 1, 1, 1, 1};
    std::size_t packetLength = 2048;  // data field of a full packet is packetLength + 12
    std::uint32_t seed = 1;
    std::uint8_t offsetByte = 9;      // V: the count byte lies at header offset V + 35
    std::size_t shortLastLength = 0;  // data length of each partition's last packet; 0: full
};

inline constexpr std::size_t packetTrailer = 12;  // data field = packetLength + 12

// The same recipe always gives the same bytes. Returns nothing (with `error`) when the
// lengths do not fit a 12-bit length field.
std::optional<BoxImage> generateImage(const ImageRecipe& recipe, std::string& error);

// The same for a recipe fixed in code, which cannot fail unless the code is wrong: throws
// std::invalid_argument then. For the image a test, a benchmark or a session plays:
//     generatedImage({.counts = {1, 0, 2, 1, 1}, .seed = 11, .shortLastLength = 91})
BoxImage generatedImage(const ImageRecipe& recipe);

// The stem + "ur1".."ur5" naming of an image set: the path without its last three characters.
std::string imagePartitionPath(const std::string& indexPath, Partition partition);

// Reads the five partition files named after `indexPath` and splits them into frames by their
// length fields. A missing file, or a file that does not split into whole frames, is an error.
std::optional<BoxImage> loadImageSet(const std::string& indexPath, std::string& error);

// Writes the index file and the partition files of the partitions that hold frames.
bool writeImageSet(const BoxImage& image, const std::string& indexPath, std::string& error);

// Writes a .urt stream: two free bytes, the packet count T (header included, big-endian),
// then the frames.
bool writeUrtFile(const ImagePartition& stream, const std::string& path, std::string& error);

// Reads a whole file; nothing when it cannot be read.
std::optional<Bytes> readWholeFile(const std::string& path);

}  // namespace vx20::box
