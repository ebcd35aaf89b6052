#pragma once
// Frames as the box builds and checks them. Written apart from the PC's own frame code on
// purpose: the emulator is the independent other end, so one mistake cannot hide on both
// sides of a test.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "format/partition.h"

namespace vx20::box {

using Bytes = std::vector<std::uint8_t>;

// Control bytes on the line.
inline constexpr std::uint8_t stxByte = 0x02;  // first byte of a frame
inline constexpr std::uint8_t etxByte = 0x03;  // last byte of a frame
inline constexpr std::uint8_t enqByte = 0x05;  // "send the next packet"
inline constexpr std::uint8_t ackByte = 0x06;  // answer to ETB
inline constexpr std::uint8_t nakByte = 0x15;  // "rejected, send it again"
inline constexpr std::uint8_t etbByte = 0x17;  // "ready" / "get ready"

inline constexpr std::size_t framingBytes = 9;      // STX, byte 1, 2 length bytes, 4 sum bytes, ETX
inline constexpr std::size_t maxDataLength = 4095;  // the length field is 12 bits wide
inline constexpr std::size_t frameCapacity = maxDataLength + framingBytes;  // largest frame
inline constexpr std::size_t headerOffsetByteAt = 12;  // frame offset of the offset byte V
inline constexpr std::size_t countByteBase = 35;       // the count byte lies at frame offset V + 35
inline constexpr int packetsPerCount = 16;             // data packets per unit of the count byte
inline constexpr int eepromSmallCount = 4;             // Eeprom Database: 16 announced means 4

// The 12-bit data length of a frame (bytes 2 and 3; the high nibble of byte 2 is free).
std::size_t frameDataLength(const std::uint8_t* frame);

// Arithmetic sum of `size` bytes.
std::uint32_t byteSum(const std::uint8_t* data, std::size_t size);

// Appends one frame: STX, `byte1`, length (with `highNibble` in the top of byte 2), the
// data, its big-endian sum and ETX. `size` must not exceed maxDataLength.
void appendFrame(Bytes& out, std::uint8_t byte1, std::uint8_t highNibble, const std::uint8_t* data,
                 std::size_t size);

// True when `size` bytes from STX form a whole frame whose end byte is ETX and whose sum
// field matches its data.
bool frameIsSound(const std::uint8_t* frame, std::size_t size);

// The number of data packets a header's count byte announces for a partition.
int announcedPackets(Partition partition, std::uint8_t countByte);

}  // namespace vx20::box
