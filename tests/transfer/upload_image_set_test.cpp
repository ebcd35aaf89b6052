/*
 * Uploads image sets through the upload fixture and a scripted box. The partition files sit next
 * to a chosen path whose last three characters are replaced by each partition's suffix. The tests
 * check the exact bytes on the line, the timeouts, status lines, bars and the final message. The
 * ticked send options choose which partitions go. Each partition file begins with a header frame
 * whose count byte sets how many data frames follow. Tests with several cases build a fresh
 * CaseRig per case, so no state carries between cases.
 */
#include <string>
#include <vector>

#include "transfer/upload_fixture.h"

namespace vx20::test {
namespace {

using ImageSetUploadTest = UploadTest;

TEST_F(ImageSetUploadTest, SmallImageSetPutsExactlyTheseBytesOnTheLine) {
    // Count byte 0: a header frame with no data frames.
    const Bytes flash = frames::partitionFile(0, 0);
    const Bytes eeprom = frames::partitionFile(1, 4, 20);
    const std::string path = imageSet({{Partition::FlashDatabase, flash},
                                       {Partition::EepromDatabase, eeprom},
                                       {Partition::ChannelDatabase, frames::partitionFile(1, 16)}});
    tickOnly({Partition::FlashDatabase, Partition::EepromDatabase});
    // One entry per ticked partition, in table order.
    box.packetsPerPartition = {0, 4};

    EXPECT_TRUE(run(path).completed());

    // The upload's own bytes only: an ETB before each partition's frames and a single ENQ at the
    // end.
    const Bytes expected = frames::concat({{ETB}, flash, {ETB}, eeprom, {ENQ}});
    EXPECT_EQ(link.written(), expected);
    EXPECT_EQ(link.openedPort(), "COM1");
    EXPECT_EQ(link.openedBaud(), 115200);
    EXPECT_EQ(link.closeCount(), 1);
    EXPECT_FALSE(link.isOpen());

    // Time-outs in the order they are set, and how much had gone out by then.
    struct Expected {
        int readMs;
        int writeMs;
        std::size_t writtenBefore;
    };
    const std::vector<Expected> timeouts = {
        {15000, 0, 0}, {50000, 0, 1}, {1000, 1000, 1}, {1000, 1000, 2 + flash.size()}};
    ASSERT_EQ(link.timeouts().size(), timeouts.size());
    for (std::size_t i = 0; i < timeouts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(link.timeouts()[i].readMs, timeouts[i].readMs);
        EXPECT_EQ(link.timeouts()[i].writeMs, timeouts[i].writeMs);
        EXPECT_EQ(link.timeouts()[i].bytesWrittenBefore, timeouts[i].writtenBefore);
    }

    // The status line is cleared first, before the box is called.
    EXPECT_EQ(statusLines(),
              (std::vector<std::string>{
                  "", "Status: Turn On Box Holding Channel Down", "Status: Sending Flash Database",
                  "Status: Sending Eeprom Database", "Status: Transfer Complete"}));
    // Flash announced 0 packets, so its bar range stays 0, while Eeprom's range is 4 and full.
    EXPECT_EQ(window.bars[1007].high, 0);
    EXPECT_EQ(window.bars[1009].high, 4);
    EXPECT_EQ(window.bars[1009].position, 4);
    EXPECT_EQ(window.title, "Sending Status - Packets lost: 0");
    // Application Software was not ticked, so the power-cycle text is shown rather than the BOOT
    // text.
    EXPECT_EQ(statusMessages(), std::vector<std::string>{powerCycleText});
    EXPECT_TRUE(window.errorTexts().empty());
}

// The ACK of the call serves the first partition; each further one has its own ETB/ACK.
// The completion message depends on the Application Software option alone.
TEST_F(ImageSetUploadTest, HandshakesAndCompletionMessageFollowTheTicks) {
    struct Case {
        const char* name;
        std::vector<Partition> ticked;
        std::vector<int> packets;
        int etbs;
        std::string message;
    };
    // An empty ticked list means all five partitions; packets lists the data frames per ticked
    // partition in table order.
    const std::vector<Case> cases = {
        {"Eeprom alone", {Partition::EepromDatabase}, {4}, 1, powerCycleText},
        {"Flash and Application Software",
         {Partition::FlashDatabase, Partition::ApplicationSoftware},
         {16, 0},
         2,
         bootText},
        {"all five", {}, {16, 16, 0, 4, 0}, 5, bootText},
    };
    const std::string path =
        imageSet({{Partition::FlashDatabase, frames::partitionFile(1, 16)},
                  {Partition::ChannelDatabase, frames::partitionFile(1, 16)},
                  {Partition::Resource, frames::partitionFile(0, 0)},
                  {Partition::EepromDatabase, frames::partitionFile(1, 4)},
                  {Partition::ApplicationSoftware, frames::partitionFile(0, 0)}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CaseRig<ScriptedUploadBox> rig{settings};
        for (const auto& info : partitionTable) {
            rig.window.ticked[info.optionId] =
                c.ticked.empty() ||
                std::find(c.ticked.begin(), c.ticked.end(), info.partition) != c.ticked.end();
        }
        rig.box.packetsPerPartition = c.packets;

        EXPECT_TRUE(rig.upload(path).completed());
        EXPECT_EQ(rig.box.etbs, c.etbs);
        EXPECT_EQ(rig.box.enqs, 1);
        // The exchange always ends with exactly one ENQ, and it is the last byte written.
        EXPECT_EQ(rig.link.written().back(), ENQ);
        int sentData = 0;
        for (int n : c.packets) {
            sentData += n;
        }
        // One header frame per partition plus its data frames; for all five that is 5 + 16 + 16 +
        // 0 + 4 + 0 = 41.
        EXPECT_EQ(rig.box.frames.size(), c.packets.size() + static_cast<std::size_t>(sentData));
        ASSERT_EQ(rig.window.messages.size(), 1u);
        EXPECT_EQ(rig.window.messages[0].text, c.message);
        EXPECT_EQ(rig.window.messages[0].caption, "Status");
        EXPECT_EQ(rig.window.messages[0].icon, MessageIcon::None);
    }
}

// N = 16 x the count byte; only the Eeprom Database turns 16 into 4.
TEST_F(ImageSetUploadTest, CountByteSetsPacketsAndBarRange) {
    struct Case {
        Partition partition;
        std::uint8_t countByte;
        int packets;
    };
    // Eeprom with count 1 sends 4 packets, but with count 2 it sends 32: only an Eeprom count of
    // exactly 16 becomes 4.
    const std::vector<Case> cases = {
        {Partition::EepromDatabase, 1, 4},       {Partition::FlashDatabase, 1, 16},
        {Partition::EepromDatabase, 2, 32},      {Partition::Resource, 0, 0},
        {Partition::ApplicationSoftware, 1, 16},
    };
    for (const auto& c : cases) {
        const auto& info = partitionInfo(c.partition);
        SCOPED_TRACE(info.suffix);
        CaseRig<ScriptedUploadBox> rig{settings};
        for (const auto& other : partitionTable) {
            rig.window.ticked[other.optionId] = other.partition == c.partition;
        }
        // One data frame more than announced: only the announced ones go out.
        const std::string path = frames::writeImageSet(
            dir.path(), std::string("count-") + info.suffix,
            {{c.partition, frames::partitionFile(c.countByte, c.packets + 1)}});

        EXPECT_TRUE(rig.upload(path).completed());
        // The header plus the announced frames; the extra frame in the file is never sent.
        EXPECT_EQ(rig.box.frames.size(), static_cast<std::size_t>(c.packets) + 1);
        EXPECT_EQ(rig.window.bars[info.barId].low, 0);
        EXPECT_EQ(rig.window.bars[info.barId].high, c.packets);
        EXPECT_EQ(rig.window.count("stepBar: " + std::to_string(info.barId)), c.packets);
    }
}

TEST_F(ImageSetUploadTest, MissingPartitionFileStopsBeforeTheFinalEnq) {
    const Bytes flash = frames::partitionFile(0, 0);
    const std::string path = imageSet({{Partition::FlashDatabase, flash}});
    // Application Software is ticked but has no file on disk.
    tickOnly({Partition::FlashDatabase, Partition::ApplicationSoftware});
    box.packetsPerPartition = {0};

    EXPECT_FALSE(run(path).completed());
    EXPECT_EQ(window.errorTexts(), std::vector<std::string>{"Could not open file"});
    EXPECT_EQ(window.messages[0].icon, MessageIcon::Error);
    // Flash went out, then the ETB for Application Software, before opening its file failed.
    EXPECT_EQ(link.written(), frames::concat({{ETB}, flash, {ETB}}));
    EXPECT_EQ(box.enqs, 0);
    EXPECT_TRUE(statusMessages().empty());
    // The status line already names the partition whose file could not be opened.
    EXPECT_EQ(statusLines().back(), "Status: Sending Application Software");
    EXPECT_EQ(link.closeCount(), 1);
    EXPECT_FALSE(link.isOpen());
}

// Every rejected packet fails an image-set upload, also when the 16-bit count has
// wrapped back to 0.
TEST_F(ImageSetUploadTest, RejectedPacketsEndWithTheLostPacketsError) {
    struct Case {
        const char* name;
        Bytes answer;
        int shownCount;
    };
    // 65536 NAKs wrap a 16-bit count back to 0, yet the upload still fails and its message shows
    // 0.
    Bytes flood(65536, NAK);
    flood.push_back(ACK);
    const std::vector<Case> cases = {
        {"one NAK", {NAK, ENQ}, 1},
        {"65536 NAKs", flood, 0},
    };
    const std::string path = imageSet({{Partition::EepromDatabase, frames::partitionFile(1, 4)}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CaseRig<ScriptedUploadBox> rig{settings};
        for (const auto& info : partitionTable) {
            rig.window.ticked[info.optionId] = info.partition == Partition::EepromDatabase;
        }
        rig.box.answerAfterFrame[2] = c.answer;

        EXPECT_FALSE(rig.upload(path).completed());
        EXPECT_EQ(rig.box.enqs, 1);
        // The status line reads Transfer Complete even though the error box follows it.
        EXPECT_EQ(rig.window.statusLine, "Status: Transfer Complete");
        ASSERT_EQ(rig.window.messages.size(), 1u);
        EXPECT_EQ(rig.window.messages[0].text,
                  "Sending Status - Packets lost: " + std::to_string(c.shownCount) +
                      "\nPlease reboot computer and start again");
        EXPECT_EQ(rig.window.messages[0].caption, "Error");
        EXPECT_EQ(rig.window.messages[0].icon, MessageIcon::Error);
        EXPECT_FALSE(rig.link.isOpen());
        EXPECT_EQ(rig.link.closeCount(), 1);
    }
}

TEST_F(ImageSetUploadTest, CommandLineFileSuppressesOnlyTheCompletionMessage) {
    state.commandLineFile = "box.dat";
    const std::string path = imageSet({{Partition::EepromDatabase, frames::partitionFile(1, 4)}});
    tickOnly({Partition::EepromDatabase});

    EXPECT_TRUE(run(path).completed());
    // With a command-line file, the completion message is suppressed but the status line is still
    // set.
    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(window.statusLine, "Status: Transfer Complete");

    CaseRig<ScriptedUploadBox> failing{settings};
    failing.window.ticked = window.ticked;
    failing.box.answerAfterFrame[1] = {NAK, ENQ};
    EXPECT_FALSE(failing.upload(path).completed());
    // An error is still shown with a command-line file.
    EXPECT_EQ(failing.window.errorTexts().size(), 1u);
}

// Before the port is opened the title changes and the send options fold away; once the
// box has answered, all five bars are coloured, labelled and shown.
TEST_F(ImageSetUploadTest, DialogIsPreparedBeforeThePortAndAfterTheAnswer) {
    // Opening fails, so the log ends with the port's error message.
    link.openResult = OpenStatus::CannotOpen;
    std::vector<std::string> expected = {
        "setTitle: Sending Status - Wait To Return To Main Screen",
        "showControl: 1017 hide",
        "showControl: 1018 hide",
        "showControl: 1027 hide",
        "showControl: 1019 hide",
        "showControl: 1020 hide",
    };
    // The options panel shrinks in 51 steps, from height 65 down to 15, each step repainted and
    // followed by a pause of 30.
    for (int h = 65; h >= 15; --h) {
        expected.push_back("resizeControl: 1021 278 " + std::to_string(h));
        expected.push_back("repaint");
        expected.push_back("pauseForAnimation: 30");
    }
    for (const char* entry :
         {"showControl: 1021 hide", "setStatusLine: ", "showControl: 1003 show", "repaint",
          "showMessage: Failed to create a handle to COM port | Handle Error"}) {
        expected.push_back(entry);
    }
    EXPECT_FALSE(run(imageSet({})).completed());
    EXPECT_EQ(window.log, expected);
    EXPECT_EQ(window.messages[0].owner, MessageOwner::MainWindow);

    CaseRig<ScriptedUploadBox> answeredRig{settings};
    RecordingWindow& answered = answeredRig.window;
    for (const auto& info : partitionTable) {
        // With nothing ticked, only the call and the ENQ reach the box.
        answered.ticked[info.optionId] = false;
    }
    EXPECT_TRUE(answeredRig.upload(imageSet({})).completed());
    const long first =
        static_cast<long>(std::find(answered.log.begin(), answered.log.end(),
                                    "setStatusLine: Status: Turn On Box Holding Channel Down") -
                          answered.log.begin());
    // The 16 entries after the Turn On Box status line: colours, labels, then controls 1011–1014
    // and 1016, then the five bars.
    const std::vector<std::string> afterAnswer(answered.log.begin() + first + 1,
                                               answered.log.begin() + first + 17);
    EXPECT_EQ(afterAnswer,
              (std::vector<std::string>{
                  "setBarColour: 1007 20,20,50", "setBarColour: 1008 20,20,110",
                  "setBarColour: 1015 20,20,150", "setBarColour: 1009 20,20,180",
                  "setBarColour: 1010 20,20,255", "writePartitionLabels", "showControl: 1011 show",
                  "showControl: 1012 show", "showControl: 1016 show", "showControl: 1013 show",
                  "showControl: 1014 show", "showControl: 1007 show", "showControl: 1008 show",
                  "showControl: 1015 show", "showControl: 1009 show", "showControl: 1010 show"}));
}

// The partition files are the whole path with its last three characters replaced.
TEST_F(ImageSetUploadTest, PartitionFilesReplaceTheLastThreeCharacters) {
    struct Case {
        std::string chosen;
        std::string partitionFile;
    };
    // Exactly three characters are replaced whatever the extension's length: name.img gives
    // name.ur1, box.da gives boxur1 and box.data gives box.dur1.
    const std::vector<Case> cases = {
        {"name.img", "name.ur1"},
        {"box.da", "boxur1"},
        {"box.data", "box.dur1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        CaseRig<ScriptedUploadBox> rig{settings};
        for (const auto& info : partitionTable) {
            rig.window.ticked[info.optionId] = info.partition == Partition::FlashDatabase;
        }
        const Bytes flash = frames::partitionFile(0, 0, static_cast<std::uint8_t>(c.chosen.size()));
        frames::writeBytes(dir.path() / c.partitionFile, flash);

        EXPECT_TRUE(rig.upload((dir.path() / c.chosen).string()).completed());
        // The partition file found under the replaced name goes out as the only frame.
        EXPECT_EQ(rig.box.frames, std::vector<Bytes>{flash});
    }
}

TEST_F(ImageSetUploadTest, ReadTimeoutAfterTheAnswerFollowsSpeed) {
    for (const int speed : {10, 3, 1}) {
        SCOPED_TRACE(speed);
        CaseRig<ScriptedUploadBox> rig{settings};
        rig.settings.SPEED = speed;
        for (const auto& info : partitionTable) {
            rig.window.ticked[info.optionId] = false;
        }
        EXPECT_TRUE(rig.upload(imageSet({})).completed());
        ASSERT_EQ(rig.link.timeouts().size(), 2u);
        // The second timeout, set after the box answers, is SPEED × 5000: 50000, 15000 and 5000
        // for the three speeds.
        EXPECT_EQ(rig.link.timeouts()[1].readMs, speed * 5000);
        EXPECT_EQ(rig.link.timeouts()[1].writeMs, 0);
    }
}

}  // namespace
}  // namespace vx20::test
