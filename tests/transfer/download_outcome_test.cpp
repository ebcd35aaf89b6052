/*
 * Runs one parameterised download per row of outcomeCases and checks the TransferOutcome that
 * run() returns, along with what reached the line and the window. Each row's arrange callback
 * scripts the fixture's box, pump or link before run() starts the download. The test then compares
 * the overall ending, message and lost count. It walks partitionTable in order, matching each
 * PartitionRecord against that row's endings letter and received count. A separate fixture test
 * runs with no arrangement at all and checks that a silent box gets no bytes and no message.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>

#include "download_fixture.h"
#include "format/frame.h"
#include "transfer/transfer_outcome.h"

namespace vx20::test {
namespace {

// How a download ends, as its outcome must tell it. `endings` has one letter per partition
// in table order: 'c' complete, 's' cut short by the box, 'f' failed, '-' not attempted.
struct OutcomeCase {
    // Used as the gtest test name by the instantiation below, so each must be unique and made only
    // of letters and digits.
    const char* name;
    // Runs on the fresh fixture before run(); the empty lambda of BoxSilent leaves the box
    // unscripted.
    std::function<void(DownloadTest&)> arrange;
    TransferEnding ending;
    MessageId message;
    // Expected lost-packet count; any nonzero value also requires the outcome's packetsLost flag
    // to be set.
    std::uint16_t lost;
    // Read by partition index, so it needs at least one letter per partitionTable entry.
    const char* endings;
    // Packets transferred per partition, in table order.
    std::array<std::int32_t, partitionCount> received;
    // How many NAK bytes must appear among everything written to the fake link.
    std::size_t naksOnLine;
};

// gtest finds this by argument-dependent lookup and prints a failing case by its name instead of
// dumping the struct.
void PrintTo(const OutcomeCase& c, std::ostream* out) {
    *out << c.name;
}

// Any letter other than c, s or f, including '-', maps to NotAttempted.
PartitionEnding endingOf(char letter) {
    switch (letter) {
        case 'c':
            return PartitionEnding::Complete;
        case 's':
            return PartitionEnding::CutShortByBox;
        case 'f':
            return PartitionEnding::Failed;
        default:
            return PartitionEnding::NotAttempted;
    }
}

// Each OutcomeCase gets its own fresh DownloadTest fixture.
class DownloadOutcomeTest : public DownloadTest,
                            public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(DownloadOutcomeTest, TellsHowTheDownloadAndEachPartitionEnded) {
    const OutcomeCase& c = GetParam();
    c.arrange(*this);

    const TransferOutcome outcome = run();

    EXPECT_EQ(outcome.ending, c.ending);
    // completed() must be true only for Completed, so a PacketsLost download counts as not
    // completed even though every packet arrived.
    EXPECT_EQ(outcome.completed(), c.ending == TransferEnding::Completed);
    EXPECT_EQ(outcome.message, c.message);
    EXPECT_EQ(outcome.lostPackets, c.lost);
    EXPECT_EQ(outcome.packetsLost, c.lost != 0);
    for (std::size_t i = 0; i < partitionTable.size(); ++i) {
        // Labels each failure with the partition it concerns.
        SCOPED_TRACE(partitionTable[i].cliName);
        const PartitionRecord& record = outcome.partitions[i];
        EXPECT_EQ(record.ending, endingOf(c.endings[i]));
        EXPECT_EQ(record.transferred, c.received[i]);
        // Every partition the box announced a header for reports what it announced.
        if (record.ending != PartitionEnding::NotAttempted && record.transferred > 0) {
            // The announced count stays 16, or 4 for Eeprom Database, even in EndedEarlyByTheBox
            // where scriptImage(3) makes the box stop after 3 packets; only transferred shrinks.
            EXPECT_EQ(record.announced,
                      partitionTable[i].partition == Partition::EepromDatabase ? 4 : 16);
        }
    }
    // No download case ever touches the .urt record.
    EXPECT_EQ(outcome.urtFile.ending, PartitionEnding::NotAttempted);
    // Every rejected packet is one NAK on the line; a failure message was shown exactly
    // when the outcome names one.
    EXPECT_EQ(
        static_cast<std::size_t>(std::count(link.written().begin(), link.written().end(), NAK)),
        c.naksOnLine);
    if (c.message != MessageId::None) {
        // For PacketsLost only the presence of an error text is checked; it is not compared with
        // messageText.
        ASSERT_FALSE(window.errorTexts().empty());
        if (c.message != MessageId::PacketsLost) {
            EXPECT_EQ(window.errorTexts().back(), messageText(c.message).text);
        }
    }
    // Every ending, failures and cancel included, leaves the port closed.
    EXPECT_FALSE(link.isOpen());
}

// Counts for a full scriptImage(16) run in table order; the fourth entry, Eeprom Database, has 4.
const std::array<std::int32_t, partitionCount> allReceived = {16, 16, 16, 4, 16};

const OutcomeCase outcomeCases[] = {
    OutcomeCase{"Completed", [](DownloadTest& t) { t.scriptImage(16); }, TransferEnding::Completed,
                MessageId::None, 0, "ccccc", allReceived, 0},
    OutcomeCase{"PacketsLost",
                [](DownloadTest& t) {
                    t.scriptImage(16);
                    // Reply 3 of partition 2 (Resource) arrives corrupt twice. That gives two NAKs
                    // on the line and lost 2, yet every partition still receives its full count.
                    t.box.partitions[2].replies[3].corruptTimes = 2;
                },
                TransferEnding::PacketsLost, MessageId::PacketsLost, 2, "ccccc", allReceived, 2},
    // The box may end a partition before all it announced: the download still completes.
    OutcomeCase{"EndedEarlyByTheBox",
                [](DownloadTest& t) { t.scriptImage(3); },
                TransferEnding::Completed,
                MessageId::None,
                0,
                "ssscs",
                {3, 3, 3, 4, 3},
                0},
    OutcomeCase{"PacketWithAWrongLength",
                [](DownloadTest& t) {
                    t.scriptImage(16);
                    // The box's last reply for Channel Database; then it goes on to Resource.
                    auto& replies = t.box.partitions[1].replies;
                    // replies[0] is the header, so replies 1 to 4 are the four packets Channel
                    // Database counts as received.
                    replies.resize(6);
                    // A length field of 3000 on the fifth data reply cuts Channel Database short;
                    // later partitions still complete, but the whole download ends Failed with
                    // TransferIncomplete.
                    replies[5].bytes = frames::withLengthField(replies[5].bytes, 3000);
                },
                TransferEnding::Failed,
                MessageId::TransferIncomplete,
                0,
                "csccc",
                {16, 4, 16, 4, 16},
                0},
    OutcomeCase{"HeaderNeverCame",
                [](DownloadTest& t) {
                    t.scriptImage(16);
                    // With no reply to Resource's header request, Resource fails with
                    // HeaderReadFailed and the two partitions after it are never attempted.
                    t.box.partitions[2].replies[0].bytes.clear();
                },
                TransferEnding::Failed,
                MessageId::HeaderReadFailed,
                0,
                "ccf--",
                {16, 16, 0, 0, 0},
                0},
    OutcomeCase{"PortGoneInTheWait",
                [](DownloadTest& t) {
                    t.scriptImage(16);
                    t.pump.onPump = [&t](int) {
                        // Four ACKs cover the announcement plus the ETBs of the first three
                        // partitions; once Resource's file is closed, the download is waiting for
                        // Eeprom Database.
                        if (t.box.acks == 4 && !t.file.isOpen()) {
                            // From here every read fails, so Eeprom fails with CannotReadPort and
                            // Application Software is never attempted.
                            t.link.failReadsAfter(0);
                        }
                    };
                },
                TransferEnding::Failed,
                MessageId::CannotReadPort,
                0,
                "cccf-",
                {16, 16, 16, 0, 0},
                0},
    // No announcement: nothing is answered and nothing is shown.
    OutcomeCase{"BoxSilent",
                [](DownloadTest&) {},
                TransferEnding::BoxSilent,
                MessageId::None,
                0,
                "-----",
                {0, 0, 0, 0, 0},
                0},
    OutcomeCase{"CancelledInsideAPartition",
                [](DownloadTest& t) {
                    t.scriptImage(16);
                    t.pump.onPump = [&t](int) {
                        // Cancel is raised on partition 1 (Channel Database) once the box has seen
                        // three requests, leaving it Failed with 3 packets and no message.
                        if (t.box.current == 1 && t.box.requests == 3) {
                            t.state.cancelRequested = 1;
                        }
                    };
                },
                TransferEnding::Cancelled,
                MessageId::None,
                0,
                "cf---",
                {16, 3, 0, 0, 0},
                0}};

INSTANTIATE_TEST_SUITE_P(Endings, DownloadOutcomeTest, ::testing::ValuesIn(outcomeCases),
                         [](const ::testing::TestParamInfo<OutcomeCase>& param) {
                             // Each case's name becomes the suffix of its gtest name, e.g.
                             // Endings/DownloadOutcomeTest.TellsHowTheDownloadAndEachPartitionEnded/BoxSilent.
                             return std::string(param.param.name);
                         });

// A silent box gets nothing back, and the front end is told so by the outcome alone.
TEST_F(DownloadTest, SilentBoxEndsWithoutAByteOrAMessage) {
    // Without scriptImage the box never announces anything.
    const TransferOutcome outcome = run();
    EXPECT_EQ(outcome.ending, TransferEnding::BoxSilent);
    EXPECT_TRUE(link.written().empty());
    EXPECT_TRUE(window.messages.empty());
    for (const PartitionRecord& record : outcome.partitions) {
        // Every partition is still marked selected, although none was attempted.
        EXPECT_TRUE(record.selected);
    }
}

}  // namespace
}  // namespace vx20::test
