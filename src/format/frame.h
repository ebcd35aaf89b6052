#pragma once
// Control bytes, frame layout and the two header fields the PC reads.
// A frame is: STX, one free byte, a 12-bit length L, L data bytes, a 32-bit
// big-endian sum of the data bytes, ETX; L + 9 bytes in all.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "format/partition.h"

namespace vx20 {

// Single control bytes exchanged outside any frame.
inline constexpr std::uint8_t STX = 0x02;  // first byte of every frame
inline constexpr std::uint8_t ETX = 0x03;  // last byte of every frame
inline constexpr std::uint8_t ENQ = 0x05;  // "send the next packet"
inline constexpr std::uint8_t ACK = 0x06;  // answer to ETB
inline constexpr std::uint8_t NAK = 0x15;  // "last packet rejected, send it again"
inline constexpr std::uint8_t ETB = 0x17;  // "ready" / "get ready"

inline constexpr std::size_t lengthFieldEnd = 4;   // STX, the free byte and the two length bytes
inline constexpr std::size_t endByteOffset = 8;    // end byte lies at L + 8; a frame is L + 9 bytes
inline constexpr std::size_t packetOverhead = 21;  // full data packet = PacketLength + 21 bytes
inline constexpr std::size_t fullPacketSize = 2069;  // full data packet for PacketLength 2048
inline constexpr std::size_t fullPacketLengthField = 2060;       // its length field (0x80C)
inline constexpr std::size_t packetBufferSize = 3000;            // every packet buffer on the PC
inline constexpr std::size_t frameOverhead = endByteOffset + 1;  // framing bytes around the data
inline constexpr std::size_t maxPacketLength = packetBufferSize - packetOverhead;  // 2979
// A path is at most 259 characters long; in UTF-8 a character takes up to 4 bytes.
inline constexpr std::size_t longestPathCharacters = 259;
inline constexpr std::size_t pathBufferSize = longestPathCharacters * 4 + 1;  // terminator included

// L from bytes 2 (low nibble) and 3 of a frame. `frame` must hold at least 4 bytes.
std::uint16_t frameLength(const std::uint8_t* frame);

// Arithmetic sum of the L data bytes at offset 4. `frame` must hold at least 4 + L bytes.
std::uint32_t frameSum(const std::uint8_t* frame, std::size_t length);

// The sum field at offset 4 + L, most significant byte first. `frame` must hold 8 + L bytes.
std::uint32_t frameSumField(const std::uint8_t* frame, std::size_t length);

// The fields of a header frame that the PC reads. `announced` is N, the number of data
// packets the header announces: 16 x the count byte, 4 instead of 16 for the Eeprom Database.
struct HeaderFields {
    std::uint16_t length;    // L of the header frame
    std::uint8_t offset;     // V, the byte at frame offset 12
    std::uint8_t count;      // K, the byte at frame offset V + 35
    std::int32_t announced;  // N
};

// Reads L, V and K from a header frame of which `available` bytes (counted from its STX)
// are present. Returns nothing when offset 12 or the count byte at V + 35 would lie at or
// beyond `available`. The end byte is not looked at: where it must lie inside a buffer,
// the caller tests `length + endByteOffset` itself.
std::optional<HeaderFields> readHeaderFields(const std::uint8_t* frame, std::size_t available,
                                             Partition partition);

}  // namespace vx20
