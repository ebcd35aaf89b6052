/*
 * Download guards: a lost-packet count that wraps its 16-bit counter must still be reported. A
 * path or packet length the download cannot use must be refused before the port opens. The largest
 * accepted packet length must stay within the read buffer. A box that goes silent must keep the
 * wait going until Cancel.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "download_fixture.h"
#include "format/frame.h"
#include "transfer/download.h"

namespace vx20::test {
namespace {

TEST_F(DownloadTest, LostPacketsAreReportedEvenWhenTheCountWrapsToZero) {
    settings.packetLengthOverride = 16;  // small packets keep 65,537 reads quick
    scriptImage(2, 16);
    // The any flag must still report the loss even though the count itself ends at 0.
    box.partitions[2].replies[1].corruptTimes = 65536;

    EXPECT_FALSE(run().completed());

    EXPECT_EQ(state.lost.count, 0);  // 65,536 wrapped in 16 bits
    EXPECT_TRUE(state.lost.any);
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.messages[0].text,
              "Sending Status - Packets lost: 0\nPlease reboot computer and start again");
    EXPECT_EQ(window.messages[0].caption, "Error");
    EXPECT_NE(window.statusLine, "Status: Transfer Complete");
    // Every corrupted attempt counts as lost, yet the final accepted attempt completes the file.
    EXPECT_EQ(content("ur3"), scripted(2));  // the packet did come through in the end
    EXPECT_EQ(link.closeCount(), 1);
}

struct RefusedStart {
    const char* name;
    std::string path;  // relative to the temporary directory unless it is absolute
    std::uint32_t packetLength;
};

TEST_F(DownloadTest, UnusablePathOrPacketLengthIsRefusedBeforeThePortOpens) {
    // Path cases keep 2048; length cases get the valid box.dat path, so only the length is wrong.
    const std::vector<RefusedStart> cases = {
        {"path of two characters", "ab", 2048},
        {"path of 260 characters", std::string(260, 'p'), 2048},
        {"empty path", "", 2048},
        {"PacketLength 2980 would read past the buffer", "", 2980},
        {"PacketLength read as a huge unsigned value", "", 0xFFFFFFFFu},
    };
    for (const RefusedStart& c : cases) {
        SCOPED_TRACE(c.name);
        // The window is shared by every case, so its messages are cleared each time.
        window = {};
        settings.packetLengthOverride = c.packetLength;
        path = c.packetLength == 2048 ? c.path : dir.file("box.dat");
        scriptImage();

        EXPECT_FALSE(run().completed());

        ASSERT_EQ(window.messages.size(), 1u);
        EXPECT_EQ(window.messages[0].caption, "Error");
        EXPECT_EQ(window.messages[0].icon, MessageIcon::Error);
        EXPECT_EQ(window.messages[0].owner, MessageOwner::StatusDialog);
        const std::string expected =
            c.packetLength == 2048 ? "3 to 259 characters" : "PacketLength";
        EXPECT_NE(window.messages[0].text.find(expected), std::string::npos)
            << window.messages[0].text;
        // Refusal comes before anything else: no port open, no bytes sent, no file created,
        // directory still empty.
        EXPECT_EQ(link.openCount(), 0);
        EXPECT_TRUE(link.written().empty());
        EXPECT_TRUE(file.created.empty());
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    }
}

TEST_F(DownloadTest, LargestPacketLengthFillsTheBufferExactly) {
    // The largest value accepted; 2980 is refused above.
    settings.packetLengthOverride = 2979;
    scriptImage(2, 2979);

    EXPECT_TRUE(run().completed());

    for (const auto& read : link.reads()) {
        // No read asks for more than the buffer holds.
        EXPECT_LE(read.asked, packetBufferSize);
    }
    EXPECT_EQ(content("ur5"), scripted(4));
}

// With the box silent after Eeprom Database the wait for Application Software has no end
// of its own (there is no empty-partition ending to reach); only Cancel ends it.
TEST_F(DownloadTest, BoxSilentAfterEepromKeepsWaitingUntilCancel) {
    scriptImage(2);
    // Application Software never gets a ready.
    box.partitions[4].sendsReady = false;
    std::int64_t waitStartedAt = -1;
    int pumpsInWait = 0;
    pump.onPump = [this, &waitStartedAt, &pumpsInWait](int) {
        // acks == 5 with no file open is the wait before partition 4.
        if (box.acks == 5 && !file.isOpen()) {
            if (waitStartedAt < 0) {
                waitStartedAt = link.nowMs();
            }
            // Cancel at the 300th pump; the check below expects at least 299 s of virtual time
            // since the first.
            if (++pumpsInWait == 300) {
                state.cancelRequested = 1;
            }
        }
    };

    EXPECT_FALSE(run().completed());

    EXPECT_GE(link.nowMs() - waitStartedAt, 299 * 1000);  // five minutes of silence
    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(window.statusLine, "Status: Receiving Application Software");
    EXPECT_FALSE(exists("ur5"));
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(content(partitionTable[i].suffix), scripted(i));
    }
    // The line ends on ENQ, never on the ACK that would follow a ready.
    EXPECT_EQ(link.written().back(), ENQ);  // no ACK: the box never said it was ready
    EXPECT_EQ(link.closeCount(), 1);
}

}  // namespace
}  // namespace vx20::test
