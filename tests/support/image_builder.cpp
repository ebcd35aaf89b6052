/*
 * Builds the bytes an upload test sends: buildFrame wraps any data field in STX, byte 1, a 12-bit
 * length, the data, a big-endian 32-bit sum and ETX. The header and data builders fill a data
 * field and hand it to buildFrame. buildPartitionFile joins one header frame and seeded data
 * frames, buildUrtFile puts two fixed bytes and a big-endian total in front, and writeImageSet
 * stores partition files through writeBytes.
 */
#include "support/image_builder.h"

#include <fstream>
#include <stdexcept>

#include "protocol/frame.h"

namespace vx20::test {

Bytes buildFrame(const Bytes& data, std::uint8_t byte1) {
    // The length goes out in two bytes, so at most 0xFFF (4095) data bytes fit.
    if (data.size() > 0xFFF) {
        throw std::invalid_argument("frame data longer than a 12-bit length");
    }
    Bytes frame{vx20::STX, byte1, static_cast<std::uint8_t>(data.size() >> 8),
                static_cast<std::uint8_t>(data.size() & 0xFF)};
    frame.insert(frame.end(), data.begin(), data.end());
    // The sum is unsigned, so it wraps modulo 2^32; a full 2060-byte field sums to at most 525300
    // and does not wrap.
    std::uint32_t sum = 0;
    for (std::uint8_t b : data) {
        sum += b;
    }
    for (int shift = 24; shift >= 0; shift -= 8) {
        frame.push_back(static_cast<std::uint8_t>(sum >> shift));
    }
    frame.push_back(vx20::ETX);
    return frame;
}

Bytes buildHeaderFrame(std::uint8_t offsetByte, std::uint8_t countByte, std::size_t length) {
    constexpr std::size_t offsetAt = 12;  // frame offsets of V and of K (V + 35)
    constexpr std::size_t countBase = 35;
    const std::size_t countAt = countBase + offsetByte;
    if (length == 0) {
        // A data index is its frame offset minus 4 (STX, byte 1 and two length bytes). For V = 9:
        // countAt = 44, K goes at data index 40, and the field is 48 bytes, seven past K, making a
        // 57-byte frame.
        length = countAt - 4 + 1 + 7;
    }
    // K must fall inside the data field: a given length of 40 with V = 9 leaves data index 40 out,
    // so it throws.
    if (4 + length <= countAt) {
        throw std::invalid_argument("header data field too short for its count byte");
    }
    Bytes data(length);
    // The filler cycles through 32 values, and V and K are then written over it.
    for (std::size_t i = 0; i < length; ++i) {
        data[i] = static_cast<std::uint8_t>(0x40 + i % 0x20);
    }
    data[offsetAt - 4] = offsetByte;
    data[countAt - 4] = countByte;
    return buildFrame(data, 0x5A);
}

Bytes buildDataFrame(std::uint8_t seed) {
    Bytes data(vx20::fullPacketLengthField);
    for (std::size_t i = 0; i < data.size(); ++i) {
        // Each byte is truncated to 8 bits, and the seed also goes out as byte 1 of the frame.
        data[i] = static_cast<std::uint8_t>(seed * 31 + i * 7);
    }
    return buildFrame(data, seed);
}

Bytes buildPartitionFile(std::uint8_t countByte, int dataFrames, std::uint8_t offsetByte) {
    Bytes file = buildHeaderFrame(offsetByte, countByte);
    for (int i = 1; i <= dataFrames; ++i) {
        // The seed is cut to 8 bits, so past 255 frames the seeds start again at 0, and frame 257
        // repeats frame 1.
        const Bytes frame = buildDataFrame(static_cast<std::uint8_t>(i));
        file.insert(file.end(), frame.begin(), frame.end());
    }
    return file;
}

Bytes buildUrtFile(std::uint32_t total, const Bytes& frames) {
    Bytes file{0xA5, 0x5A};
    for (int shift = 24; shift >= 0; shift -= 8) {
        file.push_back(static_cast<std::uint8_t>(total >> shift));
    }
    file.insert(file.end(), frames.begin(), frames.end());
    return file;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

void writeBytes(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // The check comes after the write: a stream that failed to open ignores the write and stays
    // failed, so both failures throw.
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

std::string writeImageSet(const std::filesystem::path& dir, const std::string& stem,
                          const std::map<vx20::Partition, Bytes>& files) {
    for (const auto& [partition, bytes] : files) {
        // Only the partitions in the map get a file; the .dat path is built but not written.
        writeBytes(dir / (stem + "." + vx20::partitionInfo(partition).suffix), bytes);
    }
    return (dir / (stem + ".dat")).string();
}

}  // namespace vx20::test
