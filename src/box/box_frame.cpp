/*
 * Builds and checks the box's frames: STX, byte 1, a 12-bit data length split over the low nibble
 * of byte 2 and all of byte 3, the data, a four-byte big-endian arithmetic sum of the data, then
 * ETX. appendFrame writes this layout and frameIsSound checks it in reverse. Both rely on
 * frameDataLength to read the length. announcedPackets turns a header's count byte into the number
 * of data frames that follow.
 */
#include "box/box_frame.h"

namespace vx20::box {

// The high nibble of byte 2 is masked off: bytes 0x3A and 0x10 give 0xA10, which is 2576.
std::size_t frameDataLength(const std::uint8_t* frame) {
    return (static_cast<std::size_t>(frame[2] & 0x0F) << 8) | frame[3];
}

std::uint32_t byteSum(const std::uint8_t* data, std::size_t size) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < size; ++i) {
        sum += data[i];
    }
    return sum;
}

void appendFrame(Bytes& out, std::uint8_t byte1, std::uint8_t highNibble, const std::uint8_t* data,
                 std::size_t size) {
    out.push_back(stxByte);
    out.push_back(byte1);
    out.push_back(static_cast<std::uint8_t>(((highNibble & 0x0F) << 4) | ((size >> 8) & 0x0F)));
    out.push_back(static_cast<std::uint8_t>(size & 0xFF));
    out.insert(out.end(), data, data + size);
    const std::uint32_t sum = byteSum(data, size);
    // The sum goes out most significant byte first, with shifts 24, 16, 8 and 0.
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>((sum >> shift) & 0xFF));
    }
    out.push_back(etxByte);
}

bool frameIsSound(const std::uint8_t* frame, std::size_t size) {
    if (size < framingBytes || frame[0] != stxByte) {
        return false;
    }
    const std::size_t length = frameDataLength(frame);
    // The size test runs first, so frame[length + 8] always lies inside the frame: ETX follows 4
    // lead bytes, the data and 4 sum bytes.
    if (size != length + framingBytes || frame[length + 8] != etxByte) {
        return false;
    }
    std::uint32_t field = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        field = (field << 8) | frame[4 + length + i];
    }
    return field == byteSum(frame + 4, length);
}

int announcedPackets(Partition partition, std::uint8_t countByte) {
    const int announced = packetsPerCount * countByte;
    // Only a count byte of 1 (16 announced) shrinks, and only for the Eeprom Database; a count of
    // 2 still gives 32 there.
    if (partition == Partition::EepromDatabase && announced == packetsPerCount) {
        return eepromSmallCount;
    }
    return announced;
}

}  // namespace vx20::box
