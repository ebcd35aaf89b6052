/*
 * Builds the box's image deterministically from a recipe, reads it back from an image set on disk,
 * and writes it out as an image set or a .urt stream. generateImage gives each partition its own
 * splitmix64 stream, seeded from the recipe seed and the partition index. Each stream draws the
 * header frame first, then every data packet's bytes, byte 1 and nibble, so the output depends on
 * the recipe alone. loadImageSet splits each partition file on the frames' length fields, and the
 * writers lay frames back to back through ImagePartition::joined.
 */
#include "box/box_image.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vx20::box {

namespace {

constexpr std::size_t headerMinData = 64;  // header data field length when V is small
constexpr std::size_t suffixLength = 3;    // "ur1".."ur5" replace the last 3 characters
constexpr std::size_t urtPrefix = 6;       // two free bytes and the 32-bit packet count

// splitmix64: a small, well-mixed generator whose output depends on the seed alone.
class Generator {
  public:
    explicit Generator(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Only the top byte of each 64-bit output is kept, so every byte drawn advances the state
    // once.
    std::uint8_t byte() { return static_cast<std::uint8_t>(next() >> 56); }
    void fill(Bytes& out, std::size_t size) {
        out.resize(size);
        for (auto& b : out) {
            b = byte();
        }
    }

  private:
    std::uint64_t state_;
};

Bytes headerFrame(Generator& gen, std::size_t partitionIndex, const ImageRecipe& recipe) {
    // The data field starts at frame offset 4, hence the "- 4". With V = 9 the count byte sits at
    // frame offset 44, data index 40, and the data length is max(64, 41) = 64. With V = 40 it is
    // max(64, 72) = 72.
    const std::size_t countAt = recipe.offsetByte + countByteBase;  // frame offset
    const std::size_t dataLength = std::max(headerMinData, countAt - 4 + 1);
    Bytes data;
    gen.fill(data, dataLength);
    // Frame offset 12 is data index 8; the reader finds V here and derives the count byte's place
    // from it.
    data[headerOffsetByteAt - 4] = recipe.offsetByte;
    data[countAt - 4] = recipe.counts[partitionIndex];
    Bytes frame;
    // The header's byte 1 is the partition number, 1 to 5, and its free nibble stays 0.
    appendFrame(frame, static_cast<std::uint8_t>(partitionIndex + 1), 0, data.data(), data.size());
    return frame;
}

}  // namespace

Bytes ImagePartition::joined(std::size_t dataFrames) const {
    Bytes out;
    // The clamp keeps a request for more data frames than exist to everything held. The + 1 takes
    // in the header, and an empty partition joins to nothing.
    const std::size_t last = std::min(dataFrames + 1, frames.size());
    for (std::size_t i = 0; i < last; ++i) {
        out.insert(out.end(), frames[i].begin(), frames[i].end());
    }
    return out;
}

std::optional<BoxImage> generateImage(const ImageRecipe& recipe, std::string& error) {
    // With the default packetLength of 2048, a full packet carries 2060 data bytes.
    const std::size_t fullLength = recipe.packetLength + packetTrailer;
    if (fullLength > maxDataLength || recipe.shortLastLength > maxDataLength) {
        error = "packet length too large for a 12-bit length field";
        return std::nullopt;
    }
    BoxImage image;
    Bytes data;
    for (std::size_t p = 0; p < partitionTable.size(); ++p) {
        // A separate seed per partition makes each partition's bytes independent of the other
        // partitions' sizes.
        Generator gen(recipe.seed * 1000003ULL + p);
        auto& frames = image.partitions[p].frames;
        frames.push_back(headerFrame(gen, p, recipe));
        // The data frames follow whatever the count byte announces; a count byte of 0 leaves the
        // partition with its header alone.
        const int count = announcedPackets(partitionTable[p].partition, recipe.counts[p]);
        for (int i = 1; i <= count; ++i) {
            // Only the final packet can be short; with a single packet, that one packet is the
            // short one.
            const bool last = i == count;
            gen.fill(data,
                     last && recipe.shortLastLength > 0 ? recipe.shortLastLength : fullLength);
            // The free bits (byte 1, high nibble of byte 2) vary too: the PC must carry them.
            const auto byte1 = gen.byte();
            // The order of draws (data, byte 1, nibble) fixes every later byte. Reordering them
            // changes the whole image for the same seed.
            const auto nibble = static_cast<std::uint8_t>(gen.byte() & 0x0F);
            Bytes frame;
            frame.reserve(data.size() + framingBytes);
            appendFrame(frame, byte1, nibble, data.data(), data.size());
            frames.push_back(std::move(frame));
        }
    }
    return image;
}

BoxImage generatedImage(const ImageRecipe& recipe) {
    std::string error;
    auto image = generateImage(recipe, error);
    if (!image) {
        throw std::invalid_argument("the image cannot be generated: " + error);
    }
    return std::move(*image);
}

std::string imagePartitionPath(const std::string& indexPath, Partition partition) {
    // A 10-character path keeps its first 7 characters before the suffix; a path shorter than 3
    // characters keeps none.
    const std::size_t keep = indexPath.size() >= suffixLength ? indexPath.size() - suffixLength : 0;
    return indexPath.substr(0, keep) + partitionInfo(partition).suffix;
}

std::optional<Bytes> readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::optional<BoxImage> loadImageSet(const std::string& indexPath, std::string& error) {
    BoxImage image;
    for (const auto& info : partitionTable) {
        const std::string path = imagePartitionPath(indexPath, info.partition);
        const auto bytes = readWholeFile(path);
        if (!bytes) {
            error = "cannot read " + path;
            return std::nullopt;
        }
        auto& frames = image[info.partition].frames;
        std::size_t at = 0;
        while (at < bytes->size()) {
            const std::size_t left = bytes->size() - at;
            // The stxByte check is safe because at < size, and left < 4 is tested before
            // frameDataLength reads bytes 2 and 3. Only lengths are checked here, not sums or ETX.
            if ((*bytes)[at] != stxByte || left < 4 ||
                frameDataLength(bytes->data() + at) + framingBytes > left) {
                error = path + ": no whole frame at offset " + std::to_string(at);
                return std::nullopt;
            }
            const std::size_t size = frameDataLength(bytes->data() + at) + framingBytes;
            frames.emplace_back(bytes->begin() + static_cast<std::ptrdiff_t>(at),
                                bytes->begin() + static_cast<std::ptrdiff_t>(at + size));
            at += size;
        }
        // An empty partition file splits into no frames and is rejected here.
        if (frames.empty()) {
            error = path + " holds no header frame";
            return std::nullopt;
        }
    }
    return image;
}

namespace {
bool writeFile(const std::string& path, const Bytes& bytes, std::string& error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    // The state is read after close, so a failure to open, to write or to flush all show up here.
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}
}  // namespace

bool writeImageSet(const BoxImage& image, const std::string& indexPath, std::string& error) {
    Bytes index;
    for (const auto& info : partitionTable) {
        const std::string path = imagePartitionPath(indexPath, info.partition);
        // The index names all five partition paths, one per line, even for partitions that hold no
        // frames.
        index.insert(index.end(), path.begin(), path.end());
        index.push_back('\n');
    }
    if (!writeFile(indexPath, index, error)) {
        return false;
    }
    for (const auto& info : partitionTable) {
        const auto& part = image[info.partition];
        // Partitions with no frames get no file, so an earlier file at that path stays as it was.
        if (!part.frames.empty() &&
            !writeFile(imagePartitionPath(indexPath, info.partition), part.joined(), error)) {
            return false;
        }
    }
    return true;
}

bool writeUrtFile(const ImagePartition& stream, const std::string& path, std::string& error) {
    // The count includes the header frame.
    const auto total = static_cast<std::uint32_t>(stream.frames.size());
    Bytes out(urtPrefix, 0);
    for (std::size_t i = 0; i < 4; ++i) {
        // The count goes into bytes 2 to 5 most significant byte first; bytes 0 and 1 stay zero.
        out[2 + i] = static_cast<std::uint8_t>(total >> (24 - 8 * i));
    }
    const Bytes frames = stream.joined();
    out.insert(out.end(), frames.begin(), frames.end());
    return writeFile(path, out, error);
}

}  // namespace vx20::box
