/*
 * Tests BoxLine over a fake serial link. readFrame finds frames by their length field past noise
 * and padding, and it reports a control byte, a cut frame and silence as separate statuses. A
 * paced line spreads both writes and reads over the wire time that its baud gives.
 */
#include "box/box_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <vector>

#include "box/box_frame.h"
#include "support/fake_serial_link.h"

namespace vx20::box {
namespace {

using vx20::test::FakeSerialLink;

// Builds a complete frame of `length` bytes of 0x41. Framing adds 9 bytes, so 91 gives 100, 50
// gives 59 and 3 gives 12.
Bytes frameOf(std::size_t length) {
    Bytes data(length, 0x41);
    Bytes frame;
    appendFrame(frame, 0, 0, data.data(), data.size());
    return frame;
}

TEST(BoxLine, ReadsFramesByTheirLengthField) {
    // controlEnds decides whether a control byte seen before STX ends the read.
    struct Case {
        const char* name;
        Bytes incoming;
        bool controlEnds;
        FrameStatus status;
        std::size_t size;
    };
    Bytes padded = frameOf(91);
    // The 0xFF padding stays on the line; the read returns only the 100-byte frame.
    padded.resize(2069, 0xFF);  // a short frame padded as the PC sends it
    // Noise and an ETB come ahead of a 12-byte frame.
    Bytes noisy{0x00, 0xFF, etbByte};
    const Bytes small = frameOf(3);
    noisy.insert(noisy.end(), small.begin(), small.end());
    Bytes cut = frameOf(50);
    // Keeps 30 of the 59 bytes.
    cut.resize(30);
    // The same noisy input gives a frame or a Control status, depending only on controlEnds.
    const Case cases[] = {
        {"short frame, padding left on the line", padded, true, FrameStatus::Frame, 100},
        {"noise and ETB skipped before STX", noisy, false, FrameStatus::Frame, 12},
        {"ETB before STX means the PC moved on", noisy, true, FrameStatus::Control, 0},
        {"frame cut short", cut, true, FrameStatus::Incomplete, 1},
        {"nothing at all", {}, true, FrameStatus::Quiet, 0},
    };
    for (const auto& c : cases) {
        // A fresh link and line per case, so that no leftover bytes carry into the next case.
        FakeSerialLink link;
        link.arrive(c.incoming);
        // Default options, so no pacing.
        BoxLine line(link, {}, nullptr);
        std::array<std::uint8_t, frameCapacity> buffer{};
        std::size_t size = 0;
        std::uint8_t control = 0;
        EXPECT_EQ(line.readFrame(buffer.data(), size, 500, c.controlEnds, control), c.status)
            << c.name;
        if (c.status == FrameStatus::Frame) {
            EXPECT_EQ(size, c.size) << c.name;
            EXPECT_TRUE(frameIsSound(buffer.data(), size)) << c.name;
        }
        if (c.status == FrameStatus::Control) {
            EXPECT_EQ(control, etbByte) << c.name;
        }
    }
}

TEST(BoxLine, PacedWritesTakeTheirTimeOnTheLine) {
    FakeSerialLink link;
    LineOptions options;
    options.paceBaud = 10000;  // 1000 bytes a second
    BoxLine line(link, options, nullptr);
    const Bytes bytes(100, 0x55);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(line.write(bytes.data(), bytes.size()));
    // 100 bytes at a millisecond each take at least 100 ms.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    EXPECT_EQ(link.written(), bytes);
}

// Paced, the line hands a write over in pieces, the last only when the whole write would
// have left the wire; and a frame read is taken only once it would have arrived.
TEST(BoxLine, PacedLineDeliversNoFasterThanTheWireEitherWay) {
    using Clock = std::chrono::steady_clock;
    FakeSerialLink link;
    std::vector<Clock::time_point> pieces;
    std::size_t largestPiece = 0;
    // Records the time and size of each piece that reaches the link.
    link.onWrite = [&](FakeSerialLink&, const Bytes& piece) {
        pieces.push_back(Clock::now());
        largestPiece = std::max(largestPiece, piece.size());
    };
    LineOptions options;
    options.paceBaud = 10000;  // a millisecond a byte
    BoxLine line(link, options, nullptr);
    const Bytes bytes(150, 0x55);
    const auto start = Clock::now();
    ASSERT_TRUE(line.write(bytes.data(), bytes.size()));
    // At least three pieces, none of them the whole write, show that the write was split.
    ASSERT_GE(pieces.size(), 3U);
    EXPECT_LT(largestPiece, bytes.size());
    // The last piece comes no sooner than 150 ms for 150 bytes, while the first comes before that.
    EXPECT_GE(pieces.back() - start, std::chrono::milliseconds(150));
    EXPECT_LT(pieces.front() - start, std::chrono::milliseconds(150));
    EXPECT_EQ(link.written(), bytes);

    const Bytes frame = frameOf(50);  // 59 bytes
    link.arrive(frame);
    std::array<std::uint8_t, frameCapacity> buffer{};
    std::size_t size = 0;
    std::uint8_t control = 0;
    const auto readStart = Clock::now();
    ASSERT_EQ(line.readFrame(buffer.data(), size, 500, true, control), FrameStatus::Frame);
    EXPECT_EQ(size, frame.size());
    // 59 bytes at a millisecond each make the read last at least 59 ms.
    EXPECT_GE(Clock::now() - readStart, std::chrono::milliseconds(59));
}

}  // namespace
}  // namespace vx20::box
