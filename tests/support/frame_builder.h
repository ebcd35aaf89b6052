#pragma once
// Builds packet frames for tests: any frame from its data field, header packets with a
// chosen offset byte and count byte, full data packets with reproducible data.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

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

// The same frame with one data byte changed, so that its sum field no longer matches.
Bytes withBadSum(Bytes frame);

// A frame whose length field says `length` whatever the data that follows.
Bytes withLengthField(Bytes frame, std::uint16_t length);

Bytes concat(std::initializer_list<Bytes> parts);

}  // namespace vx20::test::frames
