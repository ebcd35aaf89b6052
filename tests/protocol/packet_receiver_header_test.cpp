/*
 * Tests the header stage of the packet receiver: receiveHeaderPacket called on its own, and whole
 * partitions through the fixture's receive() when the header is noisy, broken or missing. Each
 * case scripts the fixture's box to answer the first ENQ with given bytes, then checks what the
 * receiver reports, what it wrote to the line, and what reached the partition file.
 */
#include "protocol/packet_receiver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "packet_receiver_fixture.h"

namespace vx20::receiver_test {
namespace {

TEST_F(PacketReceiverTest, HeaderPacketSkipsNoiseAndGivesLengthAndCount) {
    script(3, {});
    // Four noise bytes come before the header's STX, and the receiver must skip them. Count byte 3
    // must then be announced as 48 packets.
    box.partitions[0].replies[0].bytes = frames::concat({{0x55, ETB, 0x00, ETX}, header});
    PacketBuffer frame{};
    PacketLine line = context.packetLine();

    const HeaderReceipt receipt =
        receiver.receiveHeaderPacket(line, Partition::FlashDatabase, progress, frame);

    EXPECT_EQ(receipt.failure, PartitionFailure::None);
    EXPECT_EQ(receipt.length, header.size());
    EXPECT_EQ(receipt.announced, 48);
    EXPECT_TRUE(std::equal(header.begin(), header.end(), frame.begin()));
    EXPECT_EQ(progress.announcedPackets, 48);
    // The whole buffer is asked for, so on a real line the read lasts its 1000 ms.
    ASSERT_EQ(link.reads().size(), 1u);
    // The header read asks for the whole packet buffer at once, under the 1000 ms read time-out
    // that SetUp leaves in force.
    EXPECT_EQ(link.reads()[0].asked, packetBufferSize);
    EXPECT_EQ(link.reads()[0].readTimeoutMs, 1000);
    // The header is asked for with one ENQ; no ACK or NAK follows it on the line.
    EXPECT_EQ(link.written(), Bytes{ENQ});
}

TEST_F(PacketReceiverTest, NoiseBeforeTheHeaderIsNotStored) {
    script(0, {});
    // The noise includes 0x17, the ETB byte, and still only the header from its STX onwards is
    // written to the file.
    box.partitions[0].replies[0].bytes = frames::concat({{0x00, 0x41, 0x17}, header});
    EXPECT_EQ(receive(Partition::FlashDatabase).ending, PartitionEnding::Complete);
    EXPECT_EQ(stored(), header);
}

struct HeaderFailure {
    const char* name;
    Bytes reply;  // empty: silent
    bool readFails;
    PartitionFailure failure;
};

TEST_F(PacketReceiverTest, HeaderFailuresStopThePartitionAndNothingIsStored) {
    const Bytes good = frames::header(9, 1);
    Bytes noEtx = good;
    noEtx.back() = 0x00;
    // A header whose count byte (V = 255, offset 290) lies beyond the buffer's end.
    const Bytes countBeyond =
        frames::concat({Bytes(2970, 0x55), truncated(frames::header(255, 1), 30)});
    const std::vector<HeaderFailure> cases = {
        {"nothing arrives", {}, false, PartitionFailure::HeaderNotReceived},
        {"no STX at all", Bytes(40, 0x55), false, PartitionFailure::HeaderInvalid},
        {"end byte not ETX", noEtx, false, PartitionFailure::HeaderInvalid},
        {"end byte beyond the buffer", frames::withLengthField(good, 2992), false,
         PartitionFailure::HeaderInvalid},
        {"count byte beyond the buffer", countBeyond, false, PartitionFailure::HeaderInvalid},
        {"cut off after 10 bytes", truncated(good, 10), false, PartitionFailure::HeaderInvalid},
        {"the port read fails", {}, true, PartitionFailure::CannotReadPort},
    };
    for (const HeaderFailure& c : cases) {
        SCOPED_TRACE(c.name);
        // The fake link keeps every byte written across all cases, so each case counts only its
        // own writes.
        const std::size_t writesBefore = link.written().size();
        box.partitions[0].replies = {{c.reply}};
        box.serveFrom(0);
        if (c.readFails) {
            link.failReadsAfter(0);
        }
        // receive() closes the file, so each case creates it afresh before receiving.
        ASSERT_TRUE(file.create(path.c_str()));

        const PartitionResult result = receive(Partition::FlashDatabase);

        EXPECT_EQ(result.ending, PartitionEnding::Failed);
        EXPECT_EQ(result.failure, c.failure);
        EXPECT_TRUE(stored().empty());
        EXPECT_EQ(link.written().size() - writesBefore, 1u);  // the header's ENQ alone
        // No header was accepted, so progress never learns a count and keeps its starting value of
        // -1.
        EXPECT_EQ(progress.announcedPackets, -1);
    }
}

}  // namespace
}  // namespace vx20::receiver_test
