#pragma once
// Builds what tests put on the line and in files: any frame from its data field, header
// packets with a chosen offset byte and count byte, data packets with reproducible data,
// partition files, .urt files and image sets on disk.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "format/partition.h"

namespace vx20::test::frames {

using Bytes = std::vector<std::uint8_t>;

// STX, `byte1`, the 12-bit length of `data` (with `byte2High` in the high nibble of byte 2),
// the data, their 32-bit big-endian sum, ETX: data.size() + 9 bytes.
Bytes frame(const Bytes& data, std::uint8_t byte1 = 0x00, std::uint8_t byte2High = 0x00);

// A header frame with the offset byte V at frame offset 12 and the count byte K at frame
// offset V + 35. Its data field is `length` bytes long, or just long enough to hold the
// count byte (and a few more) when `length` is 0.
Bytes header(std::uint8_t offsetByte, std::uint8_t countByte, std::size_t length = 0);

// A full data packet for `packetLength`: a data field of packetLength + 12 bytes derived
// from `seed` (different seeds, different data), packetLength + 21 bytes in all; 2069 for
// the usual 2048.
Bytes dataPacket(std::uint32_t seed, std::size_t packetLength = 2048);

// A data frame like dataPacket's with a data field of any `dataLength` bytes: a short last
// packet, or one of a wrong size.
Bytes dataFrame(std::uint32_t seed, std::size_t dataLength);

// The same frame with one data byte changed, so that its sum field no longer matches.
Bytes withBadSum(Bytes frame);

// A frame whose length field says `length` whatever the data that follows.
Bytes withLengthField(Bytes frame, std::uint16_t length);

Bytes concat(std::initializer_list<Bytes> parts);

void append(Bytes& to, const Bytes& more);

// A partition file: a header frame (offset byte `offsetByte`, count byte `countByte`), then
// `dataPackets` full data packets with seeds 1, 2, ...
Bytes partitionFile(std::uint8_t countByte, int dataPackets, std::uint8_t offsetByte = 9);

// A .urt file: two free bytes, T (`total`) big-endian, then `frames` (header and data).
Bytes urtFile(std::uint32_t total, const Bytes& frames);

// Writes `bytes` as the whole file at `path`; throws when it cannot.
void writeBytes(const std::filesystem::path& path, const Bytes& bytes);

// Writes `stem`.ur1 .. .ur5 in `dir` for the partitions given; returns `stem`.dat's path
// (the index file itself is not written: the upload only uses its name).
std::string writeImageSet(const std::filesystem::path& dir, const std::string& stem,
                          const std::map<Partition, Bytes>& files);

}  // namespace vx20::test::frames

namespace vx20::test {
using frames::Bytes;
}  // namespace vx20::test
