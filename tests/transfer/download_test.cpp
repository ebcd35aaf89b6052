/*
 * Checks the download path end to end through the DownloadTest fixture. A scripted box announces
 * itself, the downloader answers it and pulls each partition into its own file. The tests inspect
 * the fake link's written bytes, timeouts and reads, the recording window's log, and the files
 * left behind. Order is checked by recording how many bytes had gone out when a priority, timeout
 * or file creation happened, then looking at the ACK and ENQ bytes on either side of that offset.
 * One stand-alone test drives the two announcement stages on a virtual clock, and another reruns
 * the fixture to show that a second download resets its lost-packet state.
 */
#include "transfer/download.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "download_fixture.h"
#include "format/frame.h"
#include "image/image_set.h"

namespace vx20::test {
namespace {

// The first title set, before any per-packet progress title.
constexpr const char* waitTitle = "Receiving Status - Wait To Return To Main Screen";

// Returns each log line that starts with prefix, with the prefix cut off; rfind(prefix, 0) == 0 is
// a starts-with test because the search may only begin at position 0.
std::vector<std::string> linesStartingWith(const std::vector<std::string>& log,
                                           const std::string& prefix) {
    std::vector<std::string> found;
    for (const auto& line : log) {
        if (line.rfind(prefix, 0) == 0) {
            found.push_back(line.substr(prefix.size()));
        }
    }
    return found;
}

TEST_F(DownloadTest, CompletedDownloadStoresTheImageSetAndSaysSo) {
    scriptImage();
    bool openAtMessage = true;
    // Records whether the port was still open when the single message was shown.
    window.onMessage = [this, &openAtMessage](const RecordingWindow::Message&) {
        openAtMessage = link.isOpen();
    };

    EXPECT_TRUE(run().completed());

    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.messages[0].text, "Transfer Complete");
    EXPECT_EQ(window.messages[0].caption, "Status");
    EXPECT_EQ(window.messages[0].icon, MessageIcon::None);
    EXPECT_EQ(window.messages[0].owner, MessageOwner::StatusDialog);
    EXPECT_FALSE(openAtMessage);  // the port is closed before the message
    EXPECT_EQ(link.openedPort(), "COM3");
    EXPECT_EQ(link.openedBaud(), 115200);
    EXPECT_EQ(link.openCount(), 1);
    EXPECT_EQ(link.closeCount(), 1);
    EXPECT_FALSE(file.isOpen());

    // The last three characters of path are replaced by ur1 to ur5. For a path ending in box.dat
    // the stem ends in box., and the index file lists the five partition paths one per line.
    const std::string stem = path.substr(0, path.size() - 3);
    EXPECT_EQ(dir.read("box.dat"),
              stem + "ur1\n" + stem + "ur2\n" + stem + "ur3\n" + stem + "ur4\n" + stem + "ur5\n");
    const char* suffixes[] = {"ur1", "ur2", "ur3", "ur4", "ur5"};
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(suffixes[i]);
        // Each partition file holds exactly the bytes scripted for that partition.
        EXPECT_EQ(content(suffixes[i]), scripted(i));
    }

    EXPECT_EQ(linesStartingWith(window.log, "setStatusLine: "),
              (std::vector<std::string>{
                  "Status: Turn On Box Holding Channel Up", "Status: Receiving Flash Database",
                  "Status: Receiving Channel Database", "Status: Receiving Resource",
                  "Status: Receiving Eeprom Database", "Status: Receiving Application Software",
                  "Status: Transfer Complete"}));
    ASSERT_FALSE(window.titles.empty());
    EXPECT_EQ(window.titles.front(), waitTitle);
    // One wait title, then one title per packet received: 16 for each of four partitions plus 4
    // for Eeprom Database, 69 in all.
    EXPECT_EQ(window.titles.size(), 1u + 16 * 4 + 4);
    EXPECT_EQ(window.titles.back(), "Receiving Status - Packets lost: 0");

    // After the box is answered: colours, labels and bars in table order.
    const auto flash = std::find(window.log.begin(), window.log.end(),
                                 "setStatusLine: Status: Receiving Flash Database");
    ASSERT_NE(flash, window.log.end());
    // The eleven log entries right after the Flash Database status line: five bar colours, the
    // labels, then five bars shown, all in table order.
    const std::vector<std::string> prepared(flash + 1, flash + 12);
    EXPECT_EQ(prepared,
              (std::vector<std::string>{
                  "setBarColour: 1007 20,20,50", "setBarColour: 1008 20,20,110",
                  "setBarColour: 1015 20,20,150", "setBarColour: 1009 20,20,180",
                  "setBarColour: 1010 20,20,255", "writePartitionLabels", "showControl: 1007 show",
                  "showControl: 1008 show", "showControl: 1015 show", "showControl: 1009 show",
                  "showControl: 1010 show"}));
    // Every bar ends full, with range and position both equal to the announced count.
    for (const PartitionInfo& info : partitionTable) {
        const std::int32_t announced = info.partition == Partition::EepromDatabase ? 4 : 16;
        EXPECT_EQ(window.bars[info.barId].high, announced);
        EXPECT_EQ(window.bars[info.barId].position, announced);
    }
}

TEST_F(DownloadTest, PrioritiesAreRaisedBeforeThePortAndAroundEachPartition) {
    scriptImage(2);

    EXPECT_TRUE(run().completed());

    const auto& changes = priorities.changes;
    // Eleven changes: realtime once before the port opens, then a time-critical and normal pair
    // for each of the five partitions.
    ASSERT_EQ(changes.size(), 11u);
    EXPECT_EQ(changes[0].what, "realtime");
    EXPECT_FALSE(changes[0].portOpen);
    const auto& line = link.written();
    for (std::size_t p = 0; p < 5; ++p) {
        SCOPED_TRACE(p);
        const auto& critical = changes[1 + 2 * p];
        const auto& normal = changes[2 + 2 * p];
        EXPECT_EQ(critical.what, "time-critical");
        EXPECT_EQ(normal.what, "normal");
        // Raised after the partition's ACK, before its header request; lowered after its
        // last request.
        ASSERT_GE(critical.bytesWritten, 1u);
        // bytesWritten counts what was on the line at the change, so index bytesWritten - 1 is the
        // last byte before it and bytesWritten the first byte after.
        EXPECT_EQ(line[critical.bytesWritten - 1], ACK);
        EXPECT_EQ(line[critical.bytesWritten], ENQ);
        EXPECT_GT(normal.bytesWritten, critical.bytesWritten);
        // Lowered either at the very end of the line or just before the next partition's ACK.
        EXPECT_TRUE(normal.bytesWritten == line.size() || line[normal.bytesWritten] == ACK);
    }
}

TEST_F(DownloadTest, TimeoutsAreSetInTheirOrder) {
    scriptImage(2);

    EXPECT_TRUE(run().completed());

    const auto& set = link.timeouts();
    std::vector<std::pair<int, int>> values;
    for (const auto& t : set) {
        values.emplace_back(t.readMs, t.writeMs);
    }
    // Stage 1, stage 2, the partitions' waits; after each header the receiver's 1000/1000,
    // and 1000/1000 again before Application Software.
    const std::vector<std::pair<int, int>> expected = {{10000, 0},   {15000, 0},   {1000, 0},
                                                       {1000, 1000}, {1000, 1000}, {1000, 1000},
                                                       {1000, 1000}, {1000, 1000}, {1000, 1000}};
    EXPECT_EQ(values, expected);
    ASSERT_EQ(set.size(), expected.size());
    const auto& line = link.written();
    // Both announcement stages are set before anything has been written.
    EXPECT_EQ(set[0].bytesWrittenBefore, 0u);
    EXPECT_EQ(set[1].bytesWrittenBefore, 0u);
    EXPECT_EQ(set[2].bytesWrittenBefore, 1u);  // after the ACK to the announcement
    // Indices 3 to 6 and 8 are the five partitions' receiver timeouts; index 7 sits between Eeprom
    // Database and Application Software.
    for (std::size_t i : {3u, 4u, 5u, 6u, 8u}) {
        SCOPED_TRACE(i);
        // The receiver's: right after the header request that follows the ACK.
        EXPECT_EQ(line[set[i].bytesWrittenBefore - 1], ENQ);
        EXPECT_EQ(line[set[i].bytesWrittenBefore - 2], ACK);
    }
    // Before Application Software: after Eeprom's last request, before its ACK.
    EXPECT_EQ(line[set[7].bytesWrittenBefore - 1], ENQ);
    EXPECT_EQ(line[set[7].bytesWrittenBefore], ACK);

    for (const auto& read : link.reads()) {
        if (read.asked != 1) {
            // Header reads take the whole buffer; data reads one full packet.
            EXPECT_TRUE(read.asked == packetBufferSize || read.asked == 2069u) << read.asked;
            // Every read other than a single-byte handshake read runs under the 1000 ms read
            // timeout.
            EXPECT_EQ(read.readTimeoutMs, 1000);
        }
    }
}

// A scenario for the announcement stages alone: bytes arrive on the fake link's virtual clock, and
// the download ends by timeout or by Cancel.
struct StageCase {
    const char* name;
    std::vector<std::pair<std::int64_t, std::uint8_t>> arrivals;  // delay from 0, byte
    std::int64_t endsAtMs;  // virtual time when the download ends
    bool answered;          // an ACK was sent (then Cancel ends the wait for Flash)
};

TEST(DownloadStages, SilentOrSlowBoxEndsAfterTenAndFifteenSeconds) {
    // Stage 1 waits 10000 ms and stage 2 waits 15000 ms for an ETB. A silent box ends at 10000 +
    // 15000 = 25000. An ETB in stage 1 moves on to stage 2 at once, so a lone ETB at 0 ends at
    // 15000, and an ETB at 9000 ends at 9000 + 15000 = 24000. An ETB seen in stage 2 is answered
    // at the moment it arrives, for example at 12000 or 4000.
    const std::vector<StageCase> cases = {
        {"silent box", {}, 25000, false},
        {"single ETB then silence", {{0, ETB}}, 15000, false},
        {"other bytes are dropped in stage 1", {{0, 0x41}, {9000, ETB}}, 24000, false},
        {"stage 1 silent, stage 2 answered", {{12000, ETB}}, 12000, true},
        {"stage 2 drops other bytes", {{0, ETB}, {3000, 0x06}, {4000, ETB}}, 4000, true},
    };
    for (const StageCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        TransferRig rig;
        rig.settings.Port = "COM1";
        rig.settings.packetLengthOverride = 2048;
        for (const auto& [delay, byte] : c.arrivals) {
            rig.link.arriveAfter(delay, {byte});
        }
        std::int64_t ackAt = -1;
        // Notes the virtual time of the only write, the ACK.
        rig.link.onWrite = [&](FakeSerialLink& l, const FakeSerialLink::Bytes&) {
            ackAt = l.nowMs();
        };
        rig.pump.onPump = [&](int) {
            if (ackAt >= 0) {
                // Cancelling right after the ACK keeps the run from waiting on Flash Database.
                rig.state.cancelRequested = 1;  // only the announcement is under test
            }
        };

        EXPECT_FALSE(rig.download(dir.file("box.dat")).completed());

        EXPECT_TRUE(rig.window.messages.empty());
        EXPECT_EQ(rig.link.closeCount(), 1);
        EXPECT_FALSE(rig.link.isOpen());
        // Answered cases are timed by their ACK; unanswered ones by the clock when the download
        // gave up.
        EXPECT_EQ(c.answered ? ackAt : rig.link.nowMs(), c.endsAtMs);
        EXPECT_EQ(rig.link.written(),
                  c.answered ? FakeSerialLink::Bytes{ACK} : FakeSerialLink::Bytes{});
        ASSERT_GE(rig.link.timeouts().size(), 2u);
        EXPECT_EQ(rig.link.timeouts()[0].readMs, 10000);
        EXPECT_EQ(rig.link.timeouts()[1].readMs, 15000);
        for (const auto& read : rig.link.reads()) {
            // Only single-byte reads happen while waiting for the announcement.
            EXPECT_EQ(read.asked, 1u);
        }
        // The index file is created even when no partition arrives, but no partition file is.
        EXPECT_TRUE(std::filesystem::exists(dir.file("box.dat")));
        EXPECT_FALSE(std::filesystem::exists(dir.file("box.ur1")));
    }
}

TEST_F(DownloadTest, IndexIsWrittenOnceThePortIsOpenAndPartitionFilesAfterTheirEtb) {
    scriptImage(1);
    struct Creation {
        std::string path;
        bool portOpen;
        std::size_t timeoutsSet;
        FakeSerialLink::Bytes written;
    };
    std::vector<Creation> creations;
    // Snapshots the link's state at each file creation.
    file.onCreate = [&](const std::string& created) {
        creations.push_back({created, link.isOpen(), link.timeouts().size(), link.written()});
    };

    EXPECT_TRUE(run().completed());

    // Six creations: the index file first, then one file per partition.
    ASSERT_EQ(creations.size(), 6u);
    EXPECT_EQ(creations[0].path, path);
    EXPECT_TRUE(creations[0].portOpen);
    EXPECT_EQ(creations[0].timeoutsSet, 0u);  // before the box is called
    EXPECT_TRUE(creations[0].written.empty());
    for (std::size_t p = 1; p <= 5; ++p) {
        SCOPED_TRACE(p);
        const auto& c = creations[p];
        EXPECT_EQ(c.path, fileName(partitionTable[p - 1].suffix));
        // Created right after the ACK that answered this partition's ETB.
        ASSERT_FALSE(c.written.empty());
        EXPECT_EQ(c.written.back(), ACK);
        // Partition p's file appears after p + 1 ACKs: the announcement's plus one for each
        // partition ETB so far.
        EXPECT_EQ(std::count(c.written.begin(), c.written.end(), ACK),
                  static_cast<std::ptrdiff_t>(p + 1));
    }
}

TEST_F(DownloadTest, SecondDownloadStartsAfreshAndOpensThePortAgain) {
    scriptImage(2);
    // One corrupt reply makes the first run lose a packet, so it does not complete.
    box.partitions[1].replies[1].corruptTimes = 1;
    EXPECT_FALSE(run().completed());
    EXPECT_EQ(state.lost.count, 1);

    // A fresh scripted box on the same link announces the same image again, this time without the
    // corruption.
    ScriptedDownloadBox second{link};
    second.partitions = box.partitions;
    second.partitions[1].replies[1].corruptTimes = 0;
    second.announce();
    window.messages.clear();

    EXPECT_TRUE(run().completed());

    // The lost count and flag start from zero again instead of carrying over from the first run.
    EXPECT_EQ(state.lost.count, 0);
    EXPECT_FALSE(state.lost.any);
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"Transfer Complete"});
    // Each run opens and closes the port once.
    EXPECT_EQ(link.openCount(), 2);
    EXPECT_EQ(link.closeCount(), 2);
}

}  // namespace
}  // namespace vx20::test
