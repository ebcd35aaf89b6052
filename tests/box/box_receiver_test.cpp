#include "box/box_receiver.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "box/box_image.h"
#include "scripted_pc.h"

namespace vx20::box::test {
namespace {

BoxImage makeImage(std::array<std::uint8_t, 5> counts, std::size_t shortLast = 0) {
    return generatedImage({.counts = counts, .seed = 3, .shortLastLength = shortLast});
}

struct ReceiverRun {
    FakeSerialLink link;
    UploadPc pc;
    ReceiveRecord record;
};

// Runs an image-set upload of the partitions ticked in `send`.
void runUpload(ReceiverRun& run, const BoxImage& image, std::array<bool, 5> send,
               ReceiverConfig config) {
    for (std::size_t p = 0; p < 5; ++p) {
        if (send[p]) {
            run.pc.streams.push_back(image.partitions[p].frames);
        }
    }
    config.partitions = send;
    run.pc.attach(run.link);
    run.link.arrive(etbByte);  // the PC calls the box
    run.record = BoxReceiver(std::move(config)).run(run.link);
}

std::size_t countOf(const Bytes& bytes, std::uint8_t value) {
    return static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), value));
}

TEST(BoxReceiver, WholeUploadKeepsEveryFrameAndEndsAtTheFinalEnq) {
    // The last packets are short: the PC pads them with 0xFF, the box reads by the length field.
    const BoxImage image = makeImage({1, 0, 2, 1, 1}, 91);
    ReceiverRun run;
    runUpload(run, image, {true, true, true, true, true}, {});
    ASSERT_TRUE(run.record.completed) << run.record.error;
    EXPECT_TRUE(run.record.ended);
    EXPECT_TRUE(run.record.allSumsHeld());
    for (std::size_t p = 0; p < 5; ++p) {
        EXPECT_EQ(run.record.partitions[p].image.joined(), image.partitions[p].joined()) << p;
        EXPECT_EQ(run.record.partitions[p].announced,
                  static_cast<int>(image.partitions[p].dataFrameCount()));
    }
    // ACK to the call and to each of the four later ETBs, one ENQ per frame, no NAK.
    EXPECT_EQ(run.pc.boxWrote.front(), ackByte);
    EXPECT_EQ(countOf(run.pc.boxWrote, ackByte), 5u);
    EXPECT_EQ(countOf(run.pc.boxWrote, enqByte), 5u + 16 + 0 + 32 + 4 + 16);
    EXPECT_EQ(countOf(run.pc.boxWrote, nakByte), 0u);
}

TEST(BoxReceiver, ExpectedCountFollowsTheHeaderOrTheUrtCount) {
    {  // only the Eeprom Database, count byte 1: four data packets
        const BoxImage image = makeImage({1, 1, 1, 1, 1});
        ReceiverRun run;
        runUpload(run, image, {false, false, false, true, false}, {});
        ASSERT_TRUE(run.record.completed) << run.record.error;
        EXPECT_EQ(run.record.partitions[3].announced, 4);
        EXPECT_EQ(countOf(run.pc.boxWrote, enqByte), 1u + 4);
        EXPECT_FALSE(run.record.partitions[0].received);
    }
    {  // a .urt stream: the given count decides, whatever the header's count byte says
        const BoxImage image = makeImage({0, 0, 1, 0, 0});
        ReceiverRun run;
        ImagePartition stream = image.partitions[2];
        stream.frames.resize(6);  // header and 5 data frames; the header announces 16
        run.pc.streams.push_back(stream.frames);
        ReceiverConfig config;
        config.urtCount = 5;
        run.pc.attach(run.link);
        run.link.arrive(etbByte);
        run.record = BoxReceiver(config).run(run.link);
        ASSERT_TRUE(run.record.completed) << run.record.error;
        EXPECT_EQ(run.record.urt.image.joined(), stream.joined());
        EXPECT_EQ(countOf(run.pc.boxWrote, enqByte), 1u + 5);
    }
}

TEST(BoxReceiver, BadSumIsRejectedAndTheResendAccepted) {
    const BoxImage image = makeImage({1, 0, 0, 0, 0});
    ReceiverRun run;
    run.pc.badOnFirstSend = {7};
    runUpload(run, image, {true, false, false, false, false}, {});
    ASSERT_TRUE(run.record.completed) << run.record.error;
    EXPECT_FALSE(run.record.allSumsHeld());
    EXPECT_EQ(run.record.partitions[0].badFrames, 1);
    EXPECT_EQ(run.record.partitions[0].image.joined(), image.partitions[0].joined());
    // The rejection is NAK followed at once by ENQ, which releases the packet again.
    const Bytes again{nakByte, enqByte};
    EXPECT_NE(
        std::search(run.pc.boxWrote.begin(), run.pc.boxWrote.end(), again.begin(), again.end()),
        run.pc.boxWrote.end());
}

TEST(BoxReceiver, RejectedLastPacketThatThePcNeverSendsAgainLeavesThePartitionIncomplete) {
    const BoxImage image = makeImage({1, 1, 0, 0, 0});
    ReceiverRun run;
    run.pc.badOnFirstSend = {16};
    runUpload(run, image, {true, true, false, false, false}, {});
    EXPECT_FALSE(run.record.completed);
    EXPECT_TRUE(run.record.ended);
    EXPECT_EQ(run.record.partitions[0].image.dataFrameCount(), 15u);
    EXPECT_EQ(run.record.partitions[1].image.joined(), image.partitions[1].joined());
    EXPECT_EQ(run.record.error, "some partition is incomplete");
}

TEST(BoxReceiver, FaultsShowOnTheLine) {
    const BoxImage image = makeImage({1, 1, 0, 0, 0});
    const std::array<bool, 5> send{true, true, false, false, false};
    {  // the first two ETBs get no answer, the third an ACK
        ReceiverRun run;
        ReceiverConfig config;
        config.faults.ignoreEtbs = 2;
        run.link.arriveAfter(15000, {etbByte});
        run.link.arriveAfter(30000, {etbByte});
        runUpload(run, image, send, config);
        ASSERT_TRUE(run.record.completed) << run.record.error;
        EXPECT_GE(run.link.writes().front().atMs, 30000);
    }
    {  // packet 4 of Flash Database is rejected once although sound
        ReceiverRun run;
        ReceiverConfig config;
        config.faults.nakOnce = {0, 4};
        runUpload(run, image, send, config);
        ASSERT_TRUE(run.record.completed) << run.record.error;
        EXPECT_TRUE(run.record.allSumsHeld());
        EXPECT_EQ(run.record.partitions[0].rejected, 1);
        EXPECT_EQ(countOf(run.pc.boxWrote, nakByte), 1u);
        EXPECT_EQ(run.record.partitions[0].image.joined(), image.partitions[0].joined());
    }
    {  // after packet 3 of Flash Database: another byte, then no more requests
        ReceiverRun run;
        ReceiverConfig config;
        config.faults.endEarlyAfter = {0, 3};
        runUpload(run, image, send, config);
        EXPECT_TRUE(run.record.ended);
        EXPECT_EQ(run.record.partitions[0].image.joined(), image.partitions[0].joined(3));
        EXPECT_EQ(run.record.partitions[1].image.joined(), image.partitions[1].joined());
        EXPECT_EQ(countOf(run.pc.boxWrote, 0x18), 1u);
        EXPECT_EQ(countOf(run.pc.boxWrote, enqByte), 1u + 3 + 1 + 16);
    }
    {  // deaf after packet 2 of Flash Database: the PC's next packet stays unread, nothing
       // more is asked for
        ReceiverRun run;
        ReceiverConfig config;
        config.faults.deafAfter = {0, 2};
        config.deafMs = 200;
        runUpload(run, image, send, config);
        EXPECT_FALSE(run.record.completed);
        EXPECT_EQ(run.record.partitions[0].image.joined(), image.partitions[0].joined(2));
        EXPECT_EQ(countOf(run.pc.boxWrote, enqByte), 1u + 2);
    }
    {  // the request for packet 2 of Channel Database goes out as two ENQs in one write
        ReceiverRun run;
        ReceiverConfig config;
        config.faults.doubleEnq = {1, 2};
        runUpload(run, image, send, config);
        const Bytes twice{enqByte, enqByte};
        const auto& writes = run.link.writes();
        EXPECT_EQ(std::count_if(writes.begin(), writes.end(),
                                [&](const auto& w) { return w.bytes == twice; }),
                  1);
        EXPECT_EQ(run.record.partitions[0].image.joined(), image.partitions[0].joined());
    }
    {  // silent: reads, never writes
        ReceiverRun run;
        ReceiverConfig config;
        config.faults.silent = true;
        runUpload(run, image, send, config);
        EXPECT_FALSE(run.record.completed);
        EXPECT_TRUE(run.link.written().empty());
    }
}

TEST(BoxReceiver, EndsOnStopAndWhenThePcNeverCalls) {
    {
        FakeSerialLink link;
        std::atomic<bool> stop{true};
        ReceiverConfig config;
        config.callTimeoutMs = 0;
        EXPECT_EQ(BoxReceiver(config).run(link, &stop).error, "stopped");
    }
    {
        FakeSerialLink link;
        ReceiverConfig config;
        config.callTimeoutMs = 3000;
        EXPECT_EQ(BoxReceiver(config).run(link).error, "the PC never called (no ETB)");
        EXPECT_LE(link.nowMs(), 3100);
    }
}

}  // namespace
}  // namespace vx20::box::test
