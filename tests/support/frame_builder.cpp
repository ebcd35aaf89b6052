/*
 * Builds the byte frames the tests feed to the receiver: STX, a type byte, a 12-bit data length,
 * the data, a 32-bit big-endian sum of the data bytes, then ETX. header, dataPacket and
 * partitionFile are built on frame. urtFile and writeImageSet put frames into files.
 */
#include "support/frame_builder.h"

#include <fstream>
#include <stdexcept>

namespace vx20::test::frames {

namespace {
constexpr std::uint8_t stx = 0x02;
constexpr std::uint8_t etx = 0x03;
constexpr std::size_t countByteBase = 35;  // K lies at frame offset V + 35
constexpr std::size_t dataFieldStart = 4;  // data field after STX, byte 1 and the length
}  // namespace

// The length's high 4 bits share byte 2 with byte2High's high nibble. For example, 300 data bytes
// (0x12C) with byte2High 0xF0 give byte 2 = 0xF1 and byte 3 = 0x2C.
Bytes frame(const Bytes& data, std::uint8_t byte1, std::uint8_t byte2High) {
    if (data.size() > 0x0FFF) {
        throw std::invalid_argument("frame: data field longer than 12 bits");
    }
    Bytes bytes{stx, byte1, static_cast<std::uint8_t>((byte2High & 0xF0) | (data.size() >> 8)),
                static_cast<std::uint8_t>(data.size() & 0xFF)};
    bytes.insert(bytes.end(), data.begin(), data.end());
    // The sum wraps modulo 2^32 and is pushed most significant byte first.
    std::uint32_t sum = 0;
    for (std::uint8_t b : data) {
        sum += b;
    }
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<std::uint8_t>(sum >> shift));
    }
    bytes.push_back(etx);
    return bytes;
}

Bytes header(std::uint8_t offsetByte, std::uint8_t countByte, std::size_t length) {
    // Frame offset minus the 4 bytes before the data. For example, offsetByte 12 puts the count at
    // data index 43, and the default length is then 52.
    const std::size_t countAt = countByteBase + offsetByte - dataFieldStart;  // in the data
    if (length == 0) {
        length = countAt + 9;
    }
    if (length <= countAt) {
        throw std::invalid_argument("header: data field too short for the count byte");
    }
    Bytes data(length, 0x00);
    for (std::size_t i = 0; i < length; ++i) {
        data[i] = static_cast<std::uint8_t>(0xA0 + i % 16);  // not zero, to be seen in files
    }
    // Data index 8 is frame offset 12.
    data[12 - dataFieldStart] = offsetByte;
    data[countAt] = countByte;
    return frame(data, 0x01);
}

// The data field is 12 bytes longer than packetLength.
Bytes dataPacket(std::uint32_t seed, std::size_t packetLength) {
    return dataFrame(seed, packetLength + 12);
}

Bytes dataFrame(std::uint32_t seed, std::size_t dataLength) {
    Bytes data(dataLength);
    // The same seed always gives the same bytes, so a test can rebuild the packet it expects.
    std::uint32_t state = seed * 2654435761u + 12345u;
    for (auto& b : data) {
        state = state * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(state >> 16);
    }
    return frame(data, 0x00, 0xF0);
}

// Changes the first data byte but not the stored sum, so the two no longer agree.
Bytes withBadSum(Bytes frame) {
    frame.at(dataFieldStart) = static_cast<std::uint8_t>(frame.at(dataFieldStart) + 1);
    return frame;
}

// Only the length bits change; byte 2's high nibble, the data and the sum stay as they were.
Bytes withLengthField(Bytes frame, std::uint16_t length) {
    frame.at(2) = static_cast<std::uint8_t>((frame.at(2) & 0xF0) | ((length >> 8) & 0x0F));
    frame.at(3) = static_cast<std::uint8_t>(length & 0xFF);
    return frame;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

void append(Bytes& to, const Bytes& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// Packets are seeded 1 to dataPackets, so each one's data differs from its neighbours'.
Bytes partitionFile(std::uint8_t countByte, int dataPackets, std::uint8_t offsetByte) {
    Bytes file = header(offsetByte, countByte);
    for (int i = 1; i <= dataPackets; ++i) {
        append(file, dataPacket(static_cast<std::uint32_t>(i)));
    }
    return file;
}

// Two fixed marker bytes, then `total` as 4 big-endian bytes, then the frames.
Bytes urtFile(std::uint32_t total, const Bytes& frames) {
    Bytes file{0xA5, 0x5A};
    for (int shift = 24; shift >= 0; shift -= 8) {
        file.push_back(static_cast<std::uint8_t>(total >> shift));
    }
    append(file, frames);
    return file;
}

// trunc replaces any earlier content, and a failed open or write throws, naming the path.
void writeBytes(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

// Writes one file per partition as stem.suffix and returns the stem.dat path, which this function
// does not write.
std::string writeImageSet(const std::filesystem::path& dir, const std::string& stem,
                          const std::map<Partition, Bytes>& files) {
    for (const auto& [partition, bytes] : files) {
        writeBytes(dir / (stem + "." + partitionInfo(partition).suffix), bytes);
    }
    return (dir / (stem + ".dat")).string();
}

}  // namespace vx20::test::frames
