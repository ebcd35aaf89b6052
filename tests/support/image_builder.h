#pragma once
// Builds the files an upload sends, for tests: frames, partition files of an image set,
// .urt files.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "protocol/partition.h"

namespace vx20::test {

using Bytes = std::vector<std::uint8_t>;

// STX, `byte1`, the 12-bit length of `data`, the data, its 32-bit sum, ETX.
Bytes buildFrame(const Bytes& data, std::uint8_t byte1 = 0x00);

// A header frame whose offset byte (frame offset 12) is `offsetByte` and whose count byte
// (frame offset offsetByte + 35) is `countByte`. Its data field is `length` bytes long,
// or just long enough to hold the count byte (plus a few) when `length` is 0.
Bytes buildHeaderFrame(std::uint8_t offsetByte, std::uint8_t countByte, std::size_t length = 0);

// A full data frame: 2069 bytes, length field 2060, data bytes derived from `seed`.
Bytes buildDataFrame(std::uint8_t seed);

// A partition file: a header frame, then `dataFrames` data frames with seeds 1, 2, ...
Bytes buildPartitionFile(std::uint8_t countByte, int dataFrames, std::uint8_t offsetByte = 9);

// A .urt file: two free bytes, T big-endian, then `frames` (header and data frames).
Bytes buildUrtFile(std::uint32_t total, const Bytes& frames);

Bytes concat(std::initializer_list<Bytes> parts);

void writeBytes(const std::filesystem::path& path, const Bytes& bytes);

// Writes `stem`.ur1 .. .ur5 in `dir` for the partitions given; returns `stem`.dat's path
// (the index file itself is not written: the upload only uses its name).
std::string writeImageSet(const std::filesystem::path& dir, const std::string& stem,
                          const std::map<vx20::Partition, Bytes>& files);

}  // namespace vx20::test
