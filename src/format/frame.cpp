/*
 * Reads fields from a raw protocol frame held as bytes: a 12-bit length, a byte sum over the
 * payload starting at offset 4, the big-endian 32-bit field after it, and the header's offset and
 * count bytes.
 */
#include "format/frame.h"

namespace vx20 {

namespace {
constexpr std::size_t offsetByteAt = 12;      // V lies at frame offset 12
constexpr std::size_t countByteBase = 35;     // K lies at frame offset V + 35
constexpr std::int32_t packetsPerCount = 16;  // data packets announced per unit of K
constexpr std::int32_t eepromSmallCount = 4;  // Eeprom Database: 16 announced means 4
}  // namespace

std::uint16_t frameLength(const std::uint8_t* frame) {
    // Low four bits of byte 2 above byte 3: bytes 0x13 and 0x20 give 0x320, which is 800.
    return static_cast<std::uint16_t>(((frame[2] & 0x0F) << 8) | frame[3]);
}

std::uint32_t frameSum(const std::uint8_t* frame, std::size_t length) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < length; ++i) {
        sum += frame[4 + i];
    }
    return sum;
}

std::uint32_t frameSumField(const std::uint8_t* frame, std::size_t length) {
    // The field follows the payload, so the caller must supply at least 8 + length bytes.
    const std::uint8_t* field = frame + 4 + length;
    return (std::uint32_t{field[0]} << 24) | (std::uint32_t{field[1]} << 16) |
           (std::uint32_t{field[2]} << 8) | std::uint32_t{field[3]};
}

std::optional<HeaderFields> readHeaderFields(const std::uint8_t* frame, std::size_t available,
                                             Partition partition) {
    if (available <= offsetByteAt) {
        return std::nullopt;
    }
    HeaderFields fields{};
    fields.length = frameLength(frame);
    fields.offset = frame[offsetByteAt];
    const std::size_t countAt = countByteBase + fields.offset;
    // V moves K: with V 5, K is read at 40, and a K of 3 announces 48 packets.
    if (countAt >= available) {
        return std::nullopt;
    }
    fields.count = frame[countAt];
    fields.announced = packetsPerCount * fields.count;
    if (partition == Partition::EepromDatabase && fields.announced == packetsPerCount) {
        fields.announced = eepromSmallCount;
    }
    return fields;
}

}  // namespace vx20
