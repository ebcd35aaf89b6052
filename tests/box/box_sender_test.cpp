/*
 * Tests BoxSender, the box's side of a download, against a scripted DownloadPc on a fake link. The
 * PC is told how many data frames each partition holds, stores what it receives and records every
 * write it sees. The tests cover a whole download, a spoiled sum answered by a NAK and a resend,
 * injected faults (noise, silence, deafness, a reply without STX), and the ends caused by a stop,
 * a failed line and a PC that never answers.
 */
#include "box/box_sender.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "box/box_image.h"
#include "format/frame.h"
#include "scripted_pc.h"

namespace vx20::box::test {
namespace {

struct SenderRun {
    FakeSerialLink link;
    DownloadPc pc;
    SendRecord record;
};

// The PC is attached before the run so that it answers the sender's first writes.
void runSender(SenderRun& run, const BoxImage& image, SenderConfig config) {
    run.pc.expected = dataCounts(image);
    run.pc.attach(run.link);
    BoxSender sender(image, std::move(config));
    run.record = sender.run(run.link);
}

TEST(BoxSender, WholeDownloadHandsOutEveryFrameInOrder) {
    ImageRecipe recipe;
    recipe.counts = {1, 0, 1, 1, 1};
    const BoxImage image = generatedImage(recipe);
    SenderRun run;
    run.pc.ignoredEtbs = 3;  // the PC's first ETB is consumed unanswered; a slow PC misses more
    runSender(run, image, {});
    ASSERT_TRUE(run.record.completed) << run.record.error;
    // Four unanswered ETBs of the announcement, one per tick, then the answered one.
    ASSERT_GE(run.pc.writesSeen.size(), 4u);
    // The three ignored ETBs plus the first one, which is always consumed, make four unanswered
    // ETBs.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(run.pc.writesSeen[static_cast<std::size_t>(i)], Bytes{etbByte});
    }
    for (std::size_t p = 0; p < 5; ++p) {
        EXPECT_EQ(run.pc.stored[p], image.partitions[p].joined()) << p;
        // delivered counts the data frames handed out for each partition.
        EXPECT_EQ(run.record.delivered[p], static_cast<int>(image.partitions[p].dataFrameCount()));
    }
    EXPECT_EQ(run.record.naks, 0);
}

TEST(BoxSender, BadSumIsRejectedAndTheSamePacketSentAgain) {
    ImageRecipe recipe;
    // Only Resource, at index 2, has data: 16 frames.
    recipe.counts = {0, 0, 1, 0, 0};
    const BoxImage image = generatedImage(recipe);
    SenderConfig config;
    config.faults.badSum = {2, 5};  // Resource, packet 5
    SenderRun run;
    runSender(run, image, config);
    ASSERT_TRUE(run.record.completed) << run.record.error;
    EXPECT_EQ(run.pc.naksSent, 1);
    EXPECT_EQ(run.record.naks, 1);
    EXPECT_EQ(run.record.resent[2], 1);
    EXPECT_EQ(run.pc.stored[2], image.partitions[2].joined());
    // On the line: packet 5 twice, the first time with a spoiled sum.
    const Bytes& good = image.partitions[2].frames[5];
    // Finds the spoiled copy: it has packet 5's size and differs from it, but only within its last
    // five bytes.
    const auto first =
        std::find_if(run.pc.writesSeen.begin(), run.pc.writesSeen.end(), [&](const Bytes& w) {
            return w.size() == good.size() && w != good &&
                   std::equal(w.begin(), w.end() - 5, good.begin());
        });
    ASSERT_NE(first, run.pc.writesSeen.end());
    // The very next write must be the good copy.
    EXPECT_EQ(*(first + 1), good);
}

TEST(BoxSender, FaultsShowOnTheLine) {
    ImageRecipe recipe;
    // Channel Database at index 1 and Application Software at index 4 get 16 data frames each.
    // Partition 0 still sends its header.
    recipe.counts = {0, 1, 0, 0, 1};
    const BoxImage image = generatedImage(recipe);

    {  // noise before every header's STX
        SenderConfig config;
        config.faults.noiseBeforeHeader = 5;
        SenderRun run;
        runSender(run, image, config);
        ASSERT_TRUE(run.record.completed) << run.record.error;
        // The first write equal to partition 0's header must follow five single-byte writes, none
        // of them STX.
        const auto header = std::find(run.pc.writesSeen.begin(), run.pc.writesSeen.end(),
                                      image.partitions[0].frames[0]);
        ASSERT_NE(header, run.pc.writesSeen.end());
        ASSERT_GE(header - run.pc.writesSeen.begin(), 5);
        for (auto it = header - 5; it != header; ++it) {
            ASSERT_EQ(it->size(), 1u);
            EXPECT_NE((*it)[0], stxByte);
        }
        EXPECT_EQ(run.pc.stored[0], image.partitions[0].joined());
    }
    {  // silence after packet 3 of Channel Database: the PC gives up, the box goes on
        SenderConfig config;
        config.faults.silentAfter = {1, 3};
        SenderRun run;
        runSender(run, image, config);
        ASSERT_TRUE(run.record.completed) << run.record.error;
        // The PC keeps the first three packets of partition 1, and the box still goes on to
        // deliver partition 4 whole.
        EXPECT_EQ(run.record.delivered[1], 3);
        EXPECT_EQ(run.pc.stored[1], image.partitions[1].joined(3));
        EXPECT_EQ(run.pc.stored[4], image.partitions[4].joined());
        // Nothing is written for longer than the PC's 1000 ms read time-out.
        const auto& writes = run.link.writes();
        std::int64_t longestGap = 0;
        for (std::size_t i = 1; i < writes.size(); ++i) {
            longestGap = std::max(longestGap, writes[i].atMs - writes[i - 1].atMs);
        }
        EXPECT_GT(longestGap, 1000);
    }
    {  // deaf after packet 1 of Channel Database: no byte more either way
        SenderConfig config;
        config.faults.deafAfter = {1, 1};
        config.deafMs = 200;
        SenderRun run;
        runSender(run, image, config);
        EXPECT_FALSE(run.record.completed);
        EXPECT_EQ(run.record.delivered[1], 1);
        EXPECT_EQ(run.pc.writesSeen.back(), image.partitions[1].frames[1]);
        // -1 marks a partition that the sender never reached.
        EXPECT_EQ(run.record.delivered[4], -1);
    }
    {  // a reply without STX to the request for Application Software packet 2 ends it
        SenderConfig config;
        // The reply is full size but does not start with STX. The PC keeps only packet 1, and the
        // run still counts as completed.
        config.faults.noStx = {4, 2};
        SenderRun run;
        runSender(run, image, config);
        ASSERT_TRUE(run.record.completed) << run.record.error;
        EXPECT_EQ(run.record.delivered[4], 1);
        const Bytes& reply = run.pc.writesSeen.back();
        EXPECT_EQ(reply.size(), fullPacketSize);
        EXPECT_NE(reply[0], stxByte);
        EXPECT_EQ(run.pc.stored[4], image.partitions[4].joined(1));
    }
}

TEST(BoxSender, EndsOnStopOnAFailedLineAndOnASilentPc) {
    const BoxImage image = generatedImage({});
    {
        FakeSerialLink link;
        std::atomic<bool> stop{true};
        SenderConfig config;
        config.announceTimeoutMs = 0;  // announce until stopped
        // stop is already true, so the run ends as "stopped" without completing.
        const SendRecord record = BoxSender(image, config).run(link, &stop);
        EXPECT_FALSE(record.completed);
        EXPECT_EQ(record.error, "stopped");
    }
    {
        FakeSerialLink link;
        link.failReadsAfter(500);
        SenderConfig config;
        config.announceTimeoutMs = 0;
        const SendRecord record = BoxSender(image, config).run(link);
        EXPECT_EQ(record.error, "the line failed");
    }
    {
        FakeSerialLink link;
        SenderConfig config;
        // 2000 ms of announcing at one ETB per 100 ms tick gives 20 ETBs, none of them answered.
        config.announceTimeoutMs = 2000;
        const SendRecord record = BoxSender(image, config).run(link);
        EXPECT_EQ(record.error, "no ACK to ETB");
        EXPECT_EQ(link.written(), Bytes(20, etbByte));  // one ETB per 100 ms tick
    }
}

}  // namespace
}  // namespace vx20::box::test
