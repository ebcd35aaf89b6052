/*
 * Runs one upload per table row against a scripted box and checks the outcome record it returns:
 * the overall ending, the message, the lost-packet count, and for every partition in table order
 * whether it was ticked, how it ended and how many packets it sent. Each row's arrange hook
 * scripts the box, link or pump through the fixture and returns the image path, mostly through
 * flashAndEeprom. The frame count on the line, what was open while a message showed, and a closed
 * link afterwards are checked too. A last test shows a .urt upload filling its own record and
 * leaving every partition untried.
 */
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "transfer/transfer_outcome.h"
#include "transfer/upload_fixture.h"

namespace vx20::test {
namespace {

// Flash Database (16 data frames) and Eeprom Database (4) are ticked; `arrange` scripts
// the box and returns the path to upload. `endings` has one letter per partition in table
// order: 'c' complete, 's' cut short by the box, 'f' failed, '-' not attempted.
class UploadOutcomeTest;

// One table row: what arrange sets up and what the outcome, box and window must show afterwards.
// endings and sent are read by partitionTable index, so each needs an entry for every partition.
struct OutcomeCase {
    const char* name;
    std::function<std::string(UploadOutcomeTest&)> arrange;
    TransferEnding ending;
    MessageId message;
    std::uint16_t lost;
    const char* endings;
    std::array<std::int32_t, partitionCount> sent;
    std::size_t framesOnLine;  // header and data frames written
    // For each message, what was open while it showed: "L" the link, "F" the file being
    // sent ("-" where not). A failure is shown before the file and the port are closed.
    std::vector<std::string> shownWith;
};

// Lets gtest print a failing parameter by its case name rather than as raw bytes.
void PrintTo(const OutcomeCase& c, std::ostream* out) {
    *out << c.name;
}

// '-' and any unknown letter both map to NotAttempted, so a mistyped letter reads as not
// attempted.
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

// Adds the table parameter to the upload fixture and makes box and state public, so arrange
// lambdas, which only get this object, can script them.
class UploadOutcomeTest : public UploadTest, public ::testing::WithParamInterface<OutcomeCase> {
  public:
    using UploadTest::box;
    using UploadTest::state;

    // Ticks only Flash Database and Eeprom Database, gives the box one packet count per ticked
    // partition, and writes an image set of 16 Flash frames and 4 Eeprom frames, returning its
    // path.
    std::string flashAndEeprom(std::vector<int> packetsTaken) {
        tickOnly({Partition::FlashDatabase, Partition::EepromDatabase});
        box.packetsPerPartition = std::move(packetsTaken);
        return imageSet({{Partition::FlashDatabase, frames::partitionFile(1, 16)},
                         {Partition::EepromDatabase, frames::partitionFile(1, 4, 20)}});
    }
};

TEST_P(UploadOutcomeTest, TellsHowTheUploadAndEachPartitionEnded) {
    const OutcomeCase& c = GetParam();
    const std::string path = c.arrange(*this);

    const TransferOutcome outcome = run(path);

    EXPECT_EQ(outcome.ending, c.ending);
    EXPECT_EQ(outcome.message, c.message);
    EXPECT_EQ(outcome.lostPackets, c.lost);
    // packetsLost must be true exactly when at least one packet was lost.
    EXPECT_EQ(outcome.packetsLost, c.lost != 0);
    for (std::size_t i = 0; i < partitionTable.size(); ++i) {
        SCOPED_TRACE(partitionTable[i].cliName);
        const PartitionRecord& record = outcome.partitions[i];
        const Partition partition = partitionTable[i].partition;
        // Only the two partitions flashAndEeprom ticks may be selected, whatever the row did.
        EXPECT_EQ(record.selected,
                  partition == Partition::FlashDatabase || partition == Partition::EepromDatabase);
        EXPECT_EQ(record.ending, endingOf(c.endings[i]));
        EXPECT_EQ(record.transferred, c.sent[i]);
        // The announced count is checked only for partitions that got through their header: 16 for
        // Flash, 4 for Eeprom.
        if (record.ending == PartitionEnding::Complete ||
            record.ending == PartitionEnding::CutShortByBox) {
            EXPECT_EQ(record.announced, partition == Partition::EepromDatabase ? 4 : 16);
        }
    }
    EXPECT_EQ(box.frames.size(), c.framesOnLine);
    EXPECT_EQ(shownWith, c.shownWith);
    // None and PacketsLost are skipped; any other message must be the window's only error text.
    if (c.message != MessageId::None && c.message != MessageId::PacketsLost) {
        EXPECT_EQ(window.errorTexts(), std::vector<std::string>{messageText(c.message).text});
    }
    // Every ending, failures included, must leave the link closed.
    EXPECT_FALSE(link.isOpen());
}

const OutcomeCase outcomeCases[] = {
    OutcomeCase{"Completed",
                [](UploadOutcomeTest& t) {
                    // 22 frames: Flash header plus 16 data, then Eeprom header plus 4.
                    return t.flashAndEeprom({16, 4});
                },
                TransferEnding::Completed,
                MessageId::None,
                0,
                "c--c-",
                {16, 0, 0, 4, 0},
                1 + 16 + 1 + 4,
                {"--"}},
    // The first data frame is rejected once and sent again.
    OutcomeCase{"PacketsLost",
                [](UploadOutcomeTest& t) {
                    // NAK then ENQ makes the first data frame go out twice: 1 + 17 + 1 + 4 = 23
                    // frames and one lost packet, shown while only the link was open.
                    t.box.answerAfterFrame[1] = {NAK, ENQ};
                    return t.flashAndEeprom({16, 4});
                },
                TransferEnding::PacketsLost,
                MessageId::PacketsLost,
                1,
                "c--c-",
                {16, 0, 0, 4, 0},
                1 + 17 + 1 + 4,
                {"L-"}},
    // After the fifth data frame the box answers neither ENQ nor NAK and falls silent:
    // the partition is cut short, the upload goes on as the line protocol allows.
    OutcomeCase{"CutShortByTheBox",
                [](UploadOutcomeTest& t) {
                    // ACK after the fifth data frame stops Flash at 5 packets; Eeprom still goes
                    // out whole, so 1 + 5 + 1 + 4 = 11 frames and the upload counts as completed.
                    t.box.answerAfterFrame[5] = {ACK};
                    return t.flashAndEeprom({16, 4});
                },
                TransferEnding::Completed,
                MessageId::None,
                0,
                "s--c-",
                {5, 0, 0, 4, 0},
                1 + 5 + 1 + 4,
                {"--"}},
    OutcomeCase{"FailedMessage",
                [](UploadOutcomeTest& t) {
                    const std::string path = t.flashAndEeprom({16, 4});
                    // Deletes the file named by swapping the path's last three characters for
                    // "ur4"; the expectations show that file is Eeprom's image, so Flash completes
                    // in 17 frames and Eeprom fails with FileNotOpened before any frame of its
                    // own.
                    std::filesystem::remove(path.substr(0, path.size() - 3) + "ur4");
                    return path;
                },
                TransferEnding::Failed,
                MessageId::FileNotOpened,
                0,
                "c--f-",
                {16, 0, 0, 0, 0},
                1 + 16,
                {"L-"}},
    OutcomeCase{"BoxSilent",
                [](UploadOutcomeTest& t) {
                    // Empty reads answer both ETBs, so nothing is sent, no partition is attempted
                    // and no message shows.
                    t.box.answerToEtb = {{0, {}}, {1, {}}};
                    return t.flashAndEeprom({16, 4});
                },
                TransferEnding::BoxSilent,
                MessageId::None,
                0,
                "-----",
                {0, 0, 0, 0, 0},
                0,
                {}},
    OutcomeCase{"Cancelled",
                [](UploadOutcomeTest& t) {
                    // Frames count from 0 with the header, so cancelling after frame 3 leaves
                    // Flash Failed with 3 packets and 4 frames on the line, and no message.
                    t.box.afterFrame = [&t](int frame) {
                        if (frame == 3) {
                            t.state.cancelRequested = 1;
                        }
                    };
                    return t.flashAndEeprom({16, 4});
                },
                TransferEnding::Cancelled,
                MessageId::None,
                0,
                "f----",
                {3, 0, 0, 0, 0},
                4,
                {}},
    // The header frame cannot be written: the write reports nothing.
    OutcomeCase{"HeaderNotSent",
                [](UploadOutcomeTest& t) {
                    // One failed write keeps the header from reaching the box: nothing
                    // transferred, and HeaderNotSent shows with link and file open.
                    t.pump.onPump = [&t](int call) {
                        if (call == 2) {  // the sender's wait for the header request
                            t.link.failNextWrites(1);
                        }
                    };
                    return t.flashAndEeprom({16, 4});
                },
                TransferEnding::Failed,
                MessageId::HeaderNotSent,
                0,
                "f----",
                {0, 0, 0, 0, 0},
                0,
                {"LF"}},
    OutcomeCase{"PacketNotSent",
                [](UploadOutcomeTest& t) {
                    // After frame 2 the next write fails, so the third data packet never goes out:
                    // 2 transferred, 3 frames, PacketNotSent.
                    t.box.afterFrame = [&t](int frame) {
                        if (frame == 2) {
                            t.link.failNextWrites(1);
                        }
                    };
                    return t.flashAndEeprom({16, 4});
                },
                TransferEnding::Failed,
                MessageId::PacketNotSent,
                0,
                "f----",
                {2, 0, 0, 0, 0},
                3,
                {"LF"}}};

// Names each generated test after its row, so row names must keep to letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Endings, UploadOutcomeTest, ::testing::ValuesIn(outcomeCases),
                         [](const ::testing::TestParamInfo<OutcomeCase>& param) {
                             return std::string(param.param.name);
                         });

// A .urt stream is no partition: its counts have a record of their own.
TEST_F(UploadTest, UrtStreamHasItsOwnRecord) {
    // T = 3 gives one header and two data packets; the box takes both, so the record shows
    // announced 2, transferred 2 and three frames.
    const Bytes header = frames::header(9, 1);
    const std::string path = urtFile(
        frames::urtFile(3, frames::concat({header, frames::dataPacket(1), frames::dataPacket(2)})));
    box.packetsPerPartition = {2};

    const TransferOutcome outcome = run(path);

    EXPECT_EQ(outcome.ending, TransferEnding::Completed);
    EXPECT_TRUE(outcome.urtFile.selected);
    EXPECT_EQ(outcome.urtFile.announced, 2);
    EXPECT_EQ(outcome.urtFile.transferred, 2);
    EXPECT_EQ(outcome.urtFile.ending, PartitionEnding::Complete);
    for (const PartitionRecord& record : outcome.partitions) {
        EXPECT_FALSE(record.selected);
        EXPECT_EQ(record.ending, PartitionEnding::NotAttempted);
    }
    EXPECT_EQ(box.frames.size(), 3u);
}

}  // namespace
}  // namespace vx20::test
