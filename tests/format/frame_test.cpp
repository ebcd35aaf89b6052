/*
 * Checks the frame helpers against frames built by the test builder: the length, the computed sum,
 * the stored sum field, the whole size and the end byte. It also checks how readHeaderFields finds
 * a header's offset and count bytes and derives the announced count. Byte 2's low nibble and byte
 * 3 form the length: 0x08, 0x0C give 0x80C = 2060. The high nibble is ignored.
 */
#include "format/frame.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/frame_builder.h"

namespace vx20 {
namespace {

// The test builder's frame around `data`, checked to carry the length bytes the case names.
std::vector<std::uint8_t> makeFrame(std::uint8_t byte2, std::uint8_t byte3,
                                    const std::vector<std::uint8_t>& data) {
    // The builder gets byte2's high nibble, so the "high nibble ignored" case really carries 0xF0
    // bits; the EXPECTs confirm the length bytes came out as the case names them.
    auto frame = test::frames::frame(data, 0x00, static_cast<std::uint8_t>(byte2 & 0xF0));
    EXPECT_EQ(frame[2], byte2);
    EXPECT_EQ(frame[3], byte3);
    return frame;
}

// length, sum and size are the expected data length, data-byte sum and whole frame size.
struct FrameCase {
    const char* name;
    std::uint8_t byte2;
    std::uint8_t byte3;
    std::vector<std::uint8_t> data;
    std::uint16_t length;
    std::uint32_t sum;
    std::size_t size;
};

// Frames are 9 bytes longer than their data: empty data gives 9, and 2060 bytes give 2069. The sum
// of 2060 bytes of 0xFF is 2060 × 255 = 525300.
TEST(Frame, LengthSumAndSizeOfKnownFrames) {
    const std::vector<FrameCase> cases = {
        {"empty data field", 0x00, 0x00, {}, 0, 0, 9},
        {"three bytes", 0x00, 0x03, {1, 2, 3}, 3, 6, 12},
        {"full 0xFF packet", 0x08, 0x0C, std::vector<std::uint8_t>(2060, 0xFF), 2060, 525300, 2069},
        {"high nibble ignored", 0xF8, 0x0C, std::vector<std::uint8_t>(2060, 0xFF), 2060, 525300,
         2069},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto frame = makeFrame(c.byte2, c.byte3, c.data);
        EXPECT_EQ(frameLength(frame.data()), c.length);
        EXPECT_EQ(frameSum(frame.data(), c.length), c.sum);
        // The computed sum and the stored field must agree for a sound frame.
        EXPECT_EQ(frameSumField(frame.data(), c.length), c.sum);
        EXPECT_EQ(frame.size(), c.size);
        EXPECT_EQ(frame[c.length + endByteOffset], ETX);
    }
}

// 525300 is 0x000803F4, stored most significant byte first at offsets 2064 to 2067, which is 4 +
// 2060.
TEST(Frame, SumFieldIsBigEndian) {
    const auto frame = makeFrame(0x08, 0x0C, std::vector<std::uint8_t>(2060, 0xFF));
    EXPECT_EQ(frame[2064], 0x00);
    EXPECT_EQ(frame[2065], 0x08);
    EXPECT_EQ(frame[2066], 0x03);
    EXPECT_EQ(frame[2067], 0xF4);
}

// Zero-filled, with STX first, the offset byte at 12 and the count byte at offset + 35; offset 9
// puts the count at 44.
std::vector<std::uint8_t> header(std::uint8_t offsetByte, std::uint8_t countByte,
                                 std::size_t size = 300) {
    // A header cut shorter than its fields holds only the fields that fit.
    std::vector<std::uint8_t> h(size, 0);
    h[0] = STX;
    if (12u < size) {
        h[12] = offsetByte;
    }
    // The addition is done in unsigned int, so 255 + 35 reaches 290 without wrapping.
    if (offsetByte + 35u < size) {
        h[offsetByte + 35u] = countByte;
    }
    return h;
}

TEST(Frame, HeaderCountAndEepromRule) {
    struct Case {
        std::uint8_t offsetByte;
        std::uint8_t countByte;
        Partition partition;
        std::int32_t announced;
    };
    // The announced count is 16 per counted unit (3 → 48, 255 → 4080), except for EepromDatabase
    // with a count of 1, which announces 4.
    const Case cases[] = {
        {9, 3, Partition::FlashDatabase, 48},         {20, 3, Partition::Resource, 48},
        {9, 1, Partition::FlashDatabase, 16},         {9, 1, Partition::EepromDatabase, 4},
        {9, 2, Partition::EepromDatabase, 32},        {9, 0, Partition::ApplicationSoftware, 0},
        {255, 255, Partition::ChannelDatabase, 4080},
    };
    for (const auto& c : cases) {
        const auto h = header(c.offsetByte, c.countByte);
        const auto fields = readHeaderFields(h.data(), h.size(), c.partition);
        ASSERT_TRUE(fields.has_value());
        EXPECT_EQ(fields->count, c.countByte);
        EXPECT_EQ(fields->announced, c.announced) << int(c.offsetByte) << " " << int(c.countByte);
    }
}

TEST(Frame, HeaderFieldsOutsideTheBytesPresentAreRefused) {
    // Count byte at 9 + 35 = 44: 45 bytes are needed.
    EXPECT_TRUE(readHeaderFields(header(9, 1, 45).data(), 45, Partition::FlashDatabase));
    // With 44 bytes the count byte's index 44 lies outside, so the header is refused.
    EXPECT_FALSE(readHeaderFields(header(9, 1, 44).data(), 44, Partition::FlashDatabase));
    // The offset byte itself must be there.
    EXPECT_FALSE(readHeaderFields(header(0, 0, 12).data(), 12, Partition::FlashDatabase));
    // The largest offset byte puts the count byte at 290.
    EXPECT_FALSE(readHeaderFields(header(255, 1, 290).data(), 290, Partition::FlashDatabase));
    // 291 bytes hold index 290, the furthest count byte possible.
    EXPECT_TRUE(readHeaderFields(header(255, 1, 291).data(), 291, Partition::FlashDatabase));
}

}  // namespace
}  // namespace vx20
