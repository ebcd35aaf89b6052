#include "protocol/packet_receiver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "packet_receiver_fixture.h"

namespace vx20::receiver_test {
namespace {

struct CountCase {
    const char* name;
    Partition partition;
    std::uint8_t offsetByte;
    std::uint8_t countByte;
    std::int32_t announced;
};

TEST_F(PacketReceiverTest, AsksForTheAnnouncedCountAndStoresEveryFrame) {
    const std::vector<CountCase> cases = {
        {"count 0: header only", Partition::FlashDatabase, 9, 0, 0},
        {"count 1 is 16 packets", Partition::ChannelDatabase, 9, 1, 16},
        {"count byte at offset 55", Partition::Resource, 20, 1, 16},
        {"Eeprom count 1 is 4 packets", Partition::EepromDatabase, 9, 1, 4},
        {"Eeprom count 2 stays 32", Partition::EepromDatabase, 9, 2, 32},
        {"count 3 is 48 packets", Partition::ApplicationSoftware, 0, 3, 48},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.name);
        link.setTimeouts(1000, 0);
        const auto script =
            test::ScriptedDownloadBox::partition(c.countByte, c.announced, 2048, 100, c.offsetByte);
        box.partitions[0] = script;
        box.serveFrom(0);
        const int enqsBefore = box.enqs;
        ASSERT_TRUE(file.create(path.c_str()));

        const PartitionResult result = receive(c.partition);

        EXPECT_EQ(result.ending, PartitionEnding::Complete);
        EXPECT_EQ(result.failure, PartitionFailure::None);
        EXPECT_EQ(result.announced, c.announced);
        EXPECT_EQ(result.transferred, c.announced);
        Bytes expected;
        for (const Reply& reply : script.replies) {
            expected.insert(expected.end(), reply.bytes.begin(), reply.bytes.end());
        }
        EXPECT_EQ(stored(), expected);
        EXPECT_EQ(progress.announcedPackets, c.announced);
        EXPECT_EQ(progress.position(), c.announced);
        EXPECT_EQ(box.enqs - enqsBefore, c.announced + 1);  // header and each data packet
        EXPECT_EQ(static_cast<std::int32_t>(progress.lost.size()), c.announced);
    }
}

struct ReplyCase {
    const char* name;
    Reply reply;         // the reply to the first data request
    std::size_t stored;  // data bytes stored after the header
    int naks;
    std::int32_t steps;
};

TEST_F(PacketReceiverTest, EachReplyShapeIsTestedOrEndsThePartition) {
    const Bytes full = frames::dataPacket(7);
    Bytes fullNoEtx = full;
    fullNoEtx.back() = 0x00;
    const Bytes shortFrame = frames::frame(Bytes(91, 0x11));  // 100 bytes, length field 91
    const std::vector<ReplyCase> cases = {
        {"full packet", {full}, full.size(), 0, 1},
        {"short frame ending in ETX is accepted", {shortFrame}, 100, 0, 1},
        {"short reply without ETX ends the partition", {truncated(full, 50)}, 0, 0, 0},
        {"full-length reply is tested whatever its last byte: frame inside",
         {frames::concat({shortFrame, Bytes(full.size() - 100, 0x55)})},
         100,
         0,
         1},
        {"full-length reply without ETX is rejected, then sent again",
         {full, 1, fullNoEtx},
         full.size(),
         1,
         1},
        {"wrong sum is rejected, then sent again", {full, 1}, full.size(), 1, 1},
        {"length field past the buffer's end is rejected",
         {full, 1, frames::withLengthField(full, 2995)},
         full.size(),
         1,
         1},
        {"frame running past the bytes received is rejected",
         {shortFrame, 1, frames::withLengthField(frames::concat({shortFrame, {ETX}}), 95)},
         100,
         1,
         1},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        state.lost = {};
        const int naksBefore = box.naks;
        script(1, {c.reply});  // 16 announced; the box falls silent after this reply
        box.serveFrom(0);
        ASSERT_TRUE(file.create(path.c_str()));

        const PartitionResult result = receive(Partition::ChannelDatabase);

        // 16 announced, the box silent after this reply: it ended the partition early.
        EXPECT_EQ(result.ending, PartitionEnding::CutShortByBox);
        EXPECT_EQ(result.failure, PartitionFailure::None);
        EXPECT_EQ(result.transferred, c.steps);
        EXPECT_EQ(stored().size(), header.size() + c.stored);
        EXPECT_EQ(box.naks - naksBefore, c.naks);
        EXPECT_EQ(state.lost.count, c.naks);
        EXPECT_EQ(progress.position(), c.steps);
    }
}

TEST_F(PacketReceiverTest, RejectedPacketIsAskedForAgainAndCountedInTheTitle) {
    std::vector<Reply> packets;
    for (std::uint32_t seed = 1; seed <= 16; ++seed) {
        packets.push_back({frames::dataPacket(seed), seed == 2 ? 1 : 0});
    }
    script(1, packets);

    EXPECT_EQ(receive(Partition::FlashDatabase).ending, PartitionEnding::Complete);

    // ENQ for the header and packet 1, ENQ for packet 2 (spoilt), NAK, then ENQ again.
    const Bytes line = link.written();
    ASSERT_GE(line.size(), 5u);
    EXPECT_EQ(Bytes(line.begin(), line.begin() + 5), (Bytes{ENQ, ENQ, ENQ, NAK, ENQ}));
    EXPECT_EQ(line.size(), 18u);
    EXPECT_EQ(state.lost.count, 1);
    EXPECT_TRUE(state.lost.any);
    // The count is reported after every data reply, with the NAK's from the reply after it.
    ASSERT_EQ(progress.lost.size(), 17u);
    EXPECT_EQ(progress.lost[1], 0);
    EXPECT_EQ(progress.lost[2], 1);
    EXPECT_EQ(progress.lost.back(), 1);
    // The spoilt copy is not stored: header and the 16 good packets.
    Bytes expected = header;
    for (const Reply& p : packets) {
        expected.insert(expected.end(), p.bytes.begin(), p.bytes.end());
    }
    EXPECT_EQ(stored(), expected);
    EXPECT_EQ(progress.position(), 16);
    EXPECT_EQ(pump.calls, 17);
}

TEST_F(PacketReceiverTest, ReplyWithoutStxEndsApplicationSoftwareOnlyAsSuccess) {
    const Bytes notStx = frames::concat({{0x00}, Bytes(2067, 0x44), {ETX}});
    for (const PartitionInfo& info : partitionTable) {
        SCOPED_TRACE(info.labelText);
        script(1, {{frames::dataPacket(1)}, {notStx}});
        box.serveFrom(0);
        ASSERT_TRUE(file.create(path.c_str()));
        const bool application = info.partition == Partition::ApplicationSoftware;

        const PartitionResult result = receive(info.partition);

        if (application) {
            EXPECT_EQ(result.ending, PartitionEnding::CutShortByBox);
            EXPECT_EQ(result.failure, PartitionFailure::None);
            EXPECT_EQ(progress.position(), 16);  // the bar is filled
        } else {
            EXPECT_EQ(result.ending, PartitionEnding::Failed);
            EXPECT_EQ(result.failure, PartitionFailure::PartitionWrongSize);
            EXPECT_EQ(progress.position(), 1);
        }
        EXPECT_EQ(result.transferred, 1);
        EXPECT_EQ(stored().size(), header.size() + 2069);
    }
}

TEST_F(PacketReceiverTest, LengthFieldOf3000EndsThePartitionAndSaysSo) {
    const Bytes full = frames::dataPacket(1);
    script(1, {{full}, {frames::withLengthField(frames::dataPacket(2), 3000)}, {full}});

    const PartitionResult result = receive(Partition::ChannelDatabase);

    EXPECT_EQ(result.ending, PartitionEnding::CutShortByBox);
    EXPECT_EQ(result.failure, PartitionFailure::None);
    EXPECT_TRUE(result.packetLengthWrong);
    EXPECT_EQ(result.transferred, 1);
    EXPECT_EQ(stored(), frames::concat({header, full}));  // what came before stays
    EXPECT_EQ(box.enqs, 3);
}

// A data packet goes to the file once the next one has been asked for, so that a slow
// write never delays the request; the header is stored before the first request.
TEST_F(PacketReceiverTest, EachPacketIsStoredAfterTheNextIsAskedFor) {
    script(1, {{frames::dataPacket(1)}, {frames::dataPacket(2)}});
    std::vector<int> requestsAtWrite;
    file.onWrite = [&](std::size_t) { requestsAtWrite.push_back(box.enqs); };

    EXPECT_EQ(receive(Partition::FlashDatabase).ending, PartitionEnding::CutShortByBox);

    // The header, then packet 1 after the request for 2, packet 2 after the request for 3
    // (which the box no longer answers: the partition ends).
    EXPECT_EQ(requestsAtWrite, (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(stored(), frames::concat({header, frames::dataPacket(1), frames::dataPacket(2)}));
}

struct WriteFailure {
    const char* name;
    int failAt;  // 1: the header, 2: the first data packet
    WriteResult result;
    PartitionFailure failure;
    int requests;  // ENQs sent: a data packet is stored after the next request is out
};

TEST_F(PacketReceiverTest, WriteFailuresEndThePartition) {
    const std::vector<WriteFailure> cases = {
        {"header write fails", 1, {0, true}, PartitionFailure::WriteFailed, 1},
        {"header write reports 0 bytes", 1, {0, false}, PartitionFailure::WrongByteCount, 1},
        {"data write fails", 2, {0, true}, PartitionFailure::WriteFailed, 3},
        {"data write reports 0 bytes", 2, {0, false}, PartitionFailure::WrongByteCount, 3},
        {"data write reports a part", 2, {1000, false}, PartitionFailure::WrongByteCount, 3},
    };
    for (const WriteFailure& c : cases) {
        SCOPED_TRACE(c.name);
        script(1, {{frames::dataPacket(1)}, {frames::dataPacket(2)}});
        box.serveFrom(0);
        file.failWriteOf = ".ur1";
        file.failWriteAt = c.failAt;
        file.failWith = c.result;
        ASSERT_TRUE(file.create(path.c_str()));
        const int enqsBefore = box.enqs;

        const PartitionResult result = receive(Partition::FlashDatabase);

        EXPECT_EQ(result.ending, PartitionEnding::Failed);
        EXPECT_EQ(result.failure, c.failure);
        EXPECT_EQ(progress.position(), 0);
        EXPECT_EQ(box.enqs - enqsBefore, c.requests);
    }
}

TEST_F(PacketReceiverTest, CancelIsSeenBeforeTheNextRequest) {
    script(1, {{frames::dataPacket(1)}, {frames::dataPacket(2)}, {frames::dataPacket(3)}});
    pump.onPump = [this](int call) {
        if (call == 2) {
            state.cancelRequested = 1;
        }
    };

    const PartitionResult result = receive(Partition::FlashDatabase);

    EXPECT_EQ(result.ending, PartitionEnding::Failed);
    EXPECT_EQ(result.failure, PartitionFailure::Cancelled);
    EXPECT_EQ(stored().size(), header.size() + 2 * 2069);
    EXPECT_EQ(box.enqs, 3);  // the header and the two packets asked for before the cancel
}

// The flag set while the header read waited (a cut-short read brings nothing): no
// "Header packet NOT received!", no "Failed to read header packet".
TEST_F(PacketReceiverTest, CancelDuringTheHeaderReadEndsWithoutAMessage) {
    script(1, {{frames::dataPacket(1)}});
    box.partitions[0].replies[0].bytes.clear();  // the header read brings nothing
    state.cancelRequested = 1;

    const PartitionResult result = receive(Partition::FlashDatabase);

    EXPECT_EQ(result.failure, PartitionFailure::Cancelled);
    EXPECT_TRUE(stored().empty());
}

// A cancel that lands while a data read waits cuts that read short (the command line's
// link does so at once). The short read must count as the cancel, not as the box's end of
// the partition, or a cancelled download could end with "Transfer Complete".
TEST_F(PacketReceiverTest, ReadCutShortByCancelIsNotTheEndOfThePartition) {
    const std::vector<std::pair<const char*, Reply>> cases = {
        {"nothing came", Reply{}},
        {"part of a packet came", Reply{truncated(frames::dataPacket(1), 1000)}},
    };
    for (const auto& [name, cutReply] : cases) {
        SCOPED_TRACE(name);
        test::CaseRig<test::ScriptedDownloadBox> rig{settings};
        rig.link.setTimeouts(1000, 0);
        rig.box.partitions.resize(1);
        rig.box.serveFrom(0);
        rig.box.partitions[0].replies = {{frames::header(9, 1)}, cutReply};
        rig.pump.onPump = [&rig](int) { rig.state.cancelRequested = 1; };
        test::FaultyOutputFile caseFile;
        ASSERT_TRUE(caseFile.create(dir.file("cut.ur5").c_str()));

        PacketLine line = rig.context.packetLine();
        test::RecordingProgress caseProgress;
        const PartitionResult result = receiver.receivePartition(
            line, rig.settings, Partition::ApplicationSoftware, caseFile, caseProgress);
        caseFile.close();
        EXPECT_EQ(result.ending, PartitionEnding::Failed);
        EXPECT_EQ(result.failure, PartitionFailure::Cancelled);
    }
}

TEST_F(PacketReceiverTest, FailedDataReadIsTold) {
    script(1, {{frames::dataPacket(1)}});
    pump.onPump = [this](int call) {
        if (call == 2) {
            link.failReadsAfter(0);
        }
    };

    const PartitionResult result = receive(Partition::ApplicationSoftware);

    EXPECT_EQ(result.ending, PartitionEnding::Failed);
    EXPECT_EQ(result.failure, PartitionFailure::CannotReadPort);
}

TEST_F(PacketReceiverTest, TimeoutsAreSetAfterTheHeaderAndDataReadsAskForAFullPacket) {
    script(1, {{frames::dataPacket(1)}});

    EXPECT_EQ(receive(Partition::FlashDatabase).failure, PartitionFailure::None);

    ASSERT_EQ(link.timeouts().size(), 2u);
    EXPECT_EQ(link.timeouts()[1].readMs, 1000);
    EXPECT_EQ(link.timeouts()[1].writeMs, 1000);
    EXPECT_EQ(link.timeouts()[1].bytesWrittenBefore, 1u);  // after the header's ENQ
    ASSERT_EQ(link.reads().size(), 3u);
    EXPECT_EQ(link.reads()[0].asked, 3000u);
    EXPECT_EQ(link.reads()[1].asked, 2069u);
    EXPECT_EQ(link.reads()[1].readTimeoutMs, 1000);
}

struct PacketLengthCase {
    std::uint32_t packetLength;
    int result;
    std::size_t stored;  // data bytes stored after the header
};

TEST_F(PacketReceiverTest, PacketLengthMustLeaveTheReadInsideTheBuffer) {
    const std::vector<PacketLengthCase> cases = {
        {2979, 0, 3000},  // the largest: a full packet fills the buffer exactly
        {2980, 1, 0},     // would read 3001 bytes: refused before any data request
        {4294967295u, 1, 0},
    };
    for (const PacketLengthCase& c : cases) {
        SCOPED_TRACE(c.packetLength);
        settings.packetLengthOverride = c.packetLength;
        script(1, {{frames::dataPacket(1, 2979)}});
        box.serveFrom(0);
        const std::size_t readsBefore = link.reads().size();
        ASSERT_TRUE(file.create(path.c_str()));

        const PartitionResult result = receive(Partition::FlashDatabase);
        EXPECT_EQ(result.stopped() ? 1 : 0, c.result);

        for (std::size_t i = readsBefore; i < link.reads().size(); ++i) {
            EXPECT_LE(link.reads()[i].asked, packetBufferSize);
        }
        if (c.result == 1) {
            EXPECT_EQ(result.failure, PartitionFailure::PacketLengthTooLarge);
            EXPECT_EQ(result.value, c.packetLength);
            EXPECT_EQ(link.reads().size() - readsBefore, 1u);  // the header alone
        } else {
            EXPECT_EQ(result.failure, PartitionFailure::None);
            EXPECT_EQ(link.reads()[readsBefore + 1].asked, 3000u);
        }
        EXPECT_EQ(stored().size(), (c.result == 0 ? header.size() : 0) + c.stored);
    }
}

}  // namespace
}  // namespace vx20::receiver_test
