/*
 * Runs downloads that end early in many ways, each a row of a parameterized table. Each row is
 * checked for its messages, what was open while each showed, a single port open and close,
 * balanced thread priority, and what each file .ur1 to .ur5 holds afterwards. Every row starts
 * from stale partition files and a scripted image of three packets per partition. Its arrange
 * function then hooks the pump, edits the box's script or arms the faulty output file. A second
 * test checks that a failing index .dat file is reported while the download still completes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "download_fixture.h"
#include "format/frame.h"
#include "transfer/download.h"

namespace vx20::test {
namespace {

// Written into every partition file beforehand, so 'o' can tell an untouched older file from one
// the download rewrote.
constexpr const char* oldContent = "left over from an earlier download";
constexpr const char* headerNotReceived = "Header packet NOT received!";
// Shown after headerNotReceived or "Header Packet Invalid" in the header-failure rows.
constexpr const char* failedHeader = "Failed to read header packet";

// A message and what was still there while it showed: "L" the link open, "F" a partition
// file open, "5" a .ur5 on disk; "-" in that place when not. A partition that fails is
// closed, and a failed .ur5 deleted, only once its message has been dismissed.
struct Shown {
    std::string text;  // "~text": a message containing text
    // Compared with the string the test's onMessage builds: one character per position, in the
    // order L, F, 5.
    const char* with;
};

// How a download ends early, and what it must leave behind.
struct Ending {
    const char* name;
    std::function<void(DownloadTest&)> arrange;  // after the image is scripted
    std::vector<Shown> messages;                 // in order
    // Per partition file .ur1 .. .ur5: 'c' complete, 'p' created and holding part of it,
    // 'e' created and empty, 'o' the older file untouched, 'x' deleted.
    const char* files;
};

// Found by gtest through argument-dependent lookup, so a failing row prints as its name.
void PrintTo(const Ending& ending, std::ostream* out) {
    *out << ending.name;
}

// The arrange functions receive a DownloadTest& and static_cast it to this type, which holds
// because every row runs under this fixture.
class DownloadEndingTest : public DownloadTest, public ::testing::WithParamInterface<Ending> {
  public:
    // Runs `action` once, at the first pump where `when` holds.
    void atPump(std::function<bool()> when, std::function<void()> action) {
        // fired_ makes the action one-shot; without it a cancel or read failure would be applied
        // again at every later pump. A second atPump replaces the first, since onPump holds one
        // hook.
        pump.onPump = [this, when = std::move(when), action = std::move(action)](int) {
            if (!fired_ && when()) {
                fired_ = true;
                action();
            }
        };
    }
    // Pumps come from the waits (no partition file open) and from the receiver (open).
    void cancelWhen(std::function<bool()> when) {
        // The request is raised from inside a pump callback, so it lands at whatever point the
        // transfer is pumping.
        atPump(std::move(when), [this] { state.cancelRequested = 1; });
    }
    void failReadsWhen(std::function<bool()> when) {
        // From the trigger on, reads on the fake line fail; the rows use this as the port going
        // away.
        atPump(std::move(when), [this] { link.failReadsAfter(0); });
    }
    bool inWaitBefore(int partitionIndex) const {
        // Example: inWaitBefore(2) is acks == 3 with no file open, the wait between Channel and
        // Resource.
        return box.acks == partitionIndex + 1 && !file.isOpen();
    }
    bool receiving(int partitionIndex) const {
        // One ACK more than the wait and the file open: that partition's data is coming in.
        // receiving(4) is acks == 6 with .ur5 open.
        return box.acks == partitionIndex + 2 && file.isOpen();
    }
    void failReadsAtCreateOf(const char* suffix) {
        // Arms the failure when a file with that suffix is created. The partition's file is then
        // open and empty when the port-read message shows ("LF5", 'e' or 'x' in the table).
        file.onCreate = [this, end = std::string(suffix)](const std::string& created) {
            // The size check keeps compare from being called with a start past the end of a short
            // name.
            if (created.size() >= 3 && created.compare(created.size() - 3, 3, end) == 0) {
                link.failReadsAfter(0);
            }
        };
    }

  private:
    // One flag for the whole case, so only one trigger fires per run; each row gets a fresh
    // fixture.
    bool fired_ = false;
};

TEST_P(DownloadEndingTest, EndsWithItsMessageClosesThePortAndLeavesTheRightFiles) {
    const Ending& ending = GetParam();
    const char* suffixes[] = {"ur1", "ur2", "ur3", "ur4", "ur5"};
    for (const char* suffix : suffixes) {
        // fileName gives a full path; dropping the directory and its separator leaves the bare
        // name dir.write expects.
        dir.write(fileName(suffix).substr(dir.path().string().size() + 1), oldContent);
    }
    // Three packets per partition; Eeprom Database keeps its fixed 4.
    scriptImage(3);
    std::vector<std::string> with;
    // Replaces the rig's handler, which tracks the upload file, with flags for the download's
    // partition file and the .ur5 on disk.
    window.onMessage = [this, &with](const RecordingWindow::Message&) {
        with.push_back(std::string{link.isOpen() ? 'L' : '-', file.isOpen() ? 'F' : '-',
                                   exists("ur5") ? '5' : '-'});
    };
    // Runs after scripting, so it can edit the replies scriptImage built.
    ending.arrange(*this);

    EXPECT_FALSE(run().completed());

    const auto texts = messageTexts();
    // ASSERT so the loop below never indexes past either vector; the printed texts show what did
    // appear.
    ASSERT_EQ(texts.size(), ending.messages.size()) << ::testing::PrintToString(texts);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string& expected = ending.messages[i].text;
        // '~' rows match a substring, for messages whose full text the table does not spell out.
        if (expected.front() == '~') {
            EXPECT_NE(texts[i].find(expected.substr(1)), std::string::npos) << texts[i];
        } else {
            EXPECT_EQ(texts[i], expected);
        }
        // with[i] lines up with messages[i] because the handler pushes once per message.
        EXPECT_EQ(with[i], ending.messages[i].with) << texts[i];
        EXPECT_EQ(window.messages[i].caption, "Error");
        EXPECT_EQ(window.messages[i].icon, MessageIcon::Error);
    }
    EXPECT_NE(window.statusLine, "Status: Transfer Complete");
    // Exactly one open and one close, however the download ended.
    EXPECT_EQ(link.openCount(), 1);
    EXPECT_EQ(link.closeCount(), 1);
    EXPECT_FALSE(link.isOpen());
    EXPECT_FALSE(file.isOpen());
    // The index file is written before the box is called, and no early ending removes it.
    EXPECT_TRUE(exists("dat"));
    // Every raise of the thread is followed by its lowering.
    int raised = 0;
    for (const auto& change : priorities.changes) {
        // +1 for each raise to time-critical and -1 for each return to normal; the realtime
        // process change is not counted. Staying within 0..1 rules out a nested raise and a
        // lowering without a raise.
        raised += change.what == "time-critical" ? 1 : change.what == "normal" ? -1 : 0;
        EXPECT_GE(raised, 0);
        EXPECT_LE(raised, 1);
    }
    EXPECT_EQ(raised, 0);

    // Converts the old text for comparison with the 'o' bytes.
    const std::string old(oldContent);
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(suffixes[i]);
        const auto stored = content(suffixes[i]);
        const auto full = scripted(i);
        switch (ending.files[i]) {
            case 'c':
                EXPECT_EQ(stored, full);
                break;
            case 'p':
                EXPECT_TRUE(exists(suffixes[i]));
                // 'p' means a strict prefix of what a fully accepted partition holds.
                EXPECT_LT(stored.size(), full.size());
                EXPECT_TRUE(std::equal(stored.begin(), stored.end(), full.begin()));
                break;
            case 'e':
                EXPECT_TRUE(exists(suffixes[i]));
                EXPECT_TRUE(stored.empty());
                break;
            case 'o':
                // Compared as a string to match the old text.
                EXPECT_EQ(std::string(stored.begin(), stored.end()), old);
                break;
            case 'x':
                EXPECT_FALSE(exists(suffixes[i]));
                break;
        }
    }
}

// Rows with no messages are the cancels, which end silently. The partial file of a cancelled
// partition is kept ('p' for Flash), while .ur5 is deleted ('x').
const std::vector<Ending> endings = {
    {"CancelInStage1",
     [](DownloadTest& t) { static_cast<DownloadEndingTest&>(t).cancelWhen([] { return true; }); },
     {},
     "ooooo"},
    {"CancelInStage2",
     [](DownloadTest& t) {
         auto& e = static_cast<DownloadEndingTest&>(t);
         // At the first pump after exactly one read has been made on the line.
         e.cancelWhen([&e] { return e.link.reads().size() == 1; });
     },
     {},
     "ooooo"},
    {"CancelBeforeFlash",
     [](DownloadTest& t) {
         auto& e = static_cast<DownloadEndingTest&>(t);
         // With no ready for Flash, the transfer stays in the wait before partition 0, where the
         // cancel lands.
         e.box.partitions[0].sendsReady = false;  // the box is not ready yet
         e.cancelWhen([&e] { return e.inWaitBefore(0); });
     },
     {},
     "ooooo"},
    {"CancelWhileReceivingFlash",
     [](DownloadTest& t) {
         auto& e = static_cast<DownloadEndingTest&>(t);
         // requests == 2 puts the cancel partway through Flash, so .ur1 holds only part of its
         // data.
         e.cancelWhen([&e] { return e.receiving(0) && e.box.requests == 2; });
     },
     {},
     "poooo"},
    {"CancelBeforeResource",
     [](DownloadTest& t) {
         auto& e = static_cast<DownloadEndingTest&>(t);
         // .ur1 and .ur2 are complete; the rest keep their old content.
         e.cancelWhen([&e] { return e.inWaitBefore(2); });
     },
     {},
     "ccooo"},
    {"CancelBeforeApplicationSoftware",
     [](DownloadTest& t) {
         auto& e = static_cast<DownloadEndingTest&>(t);
         e.cancelWhen([&e] { return e.inWaitBefore(4); });
     },
     {},
     "cccco"},
    {"CancelWhileReceivingApplicationSoftware",
     [](DownloadTest& t) {
         auto& e = static_cast<DownloadEndingTest&>(t);
         // Cancelling with .ur5 open deletes it, unlike the partial .ur1 kept above.
         e.cancelWhen([&e] { return e.receiving(4); });
     },
     {},
     "ccccx"},
    // A cancel during a read that then brings nothing is a cancel, not the box's end of the
    // partition: Application Software must not pass for complete.
    {"CancelDuringASilentReadOfApplicationSoftware",
     [](DownloadTest& t) {
         auto& e = static_cast<DownloadEndingTest&>(t);
         e.box.partitions[4].replies[2].bytes.clear();  // silent at the second data request
         // The cancel and the silent read meet at the same request, so the empty read must not be
         // taken as the end of the partition.
         e.cancelWhen([&e] { return e.receiving(4) && e.box.requests == 2; });
     },
     {},
     "ccccx"},
    // A cancel during the wait whose read brings the box's ETB: the ETB is not answered.
    {"CancelWhileTheReadBringsTheEtbBeforeResource",
     [](DownloadTest& t) {
         auto& e = static_cast<DownloadEndingTest&>(t);
         // The ETB comes 2500 ms after the last reply: within the wait's second read.
         auto passes = std::make_shared<int>(0);
         // && short-circuits, so passes counts only pumps inside that wait, and the cancel lands
         // at the second.
         e.cancelWhen([&e, passes] { return e.inWaitBefore(2) && ++*passes == 2; });
     },
     {},
     "ccooo"},
    {"ResourceHeaderNotReceived",
     [](DownloadTest& t) { t.box.partitions[2].replies = {{}}; },
     {{headerNotReceived, "LF5"}, {failedHeader, "LF5"}},
     "cceoo"},
    {"ApplicationSoftwareHeaderNotReceived",
     [](DownloadTest& t) { t.box.partitions[4].replies = {{}}; },
     {{headerNotReceived, "LF5"}, {failedHeader, "LF5"}},
     "ccccx"},
    {"ResourceHeaderInvalid",
     [](DownloadTest& t) { t.box.partitions[2].replies[0].bytes = frames::Bytes(40, 0x55); },
     {{"Header Packet Invalid", "LF5"}, {failedHeader, "LF5"}},
     "cceoo"},
    {"ChannelWrongSize",
     [](DownloadTest& t) {
         // Reply 2 of Channel becomes one zero byte followed by 2068 ETX bytes; only this
         // partition is left partial.
         t.box.partitions[1].replies[2].bytes = frames::concat({{0x00}, frames::Bytes(2068, ETX)});
     },
     {{"Error - Partition is wrong size\n\nRestart Windows and try again", "LF5"}},
     "cpooo"},
    {"ResourceFileCannotBeCreated",
     [](DownloadTest& t) { t.file.failCreateOf = ".ur3"; },
     {{"Failed to create file", "L-5"}},
     "ccooo"},
    {"ApplicationSoftwareFileCannotBeCreated",
     [](DownloadTest& t) { t.file.failCreateOf = ".ur5"; },
     {{"Failed to create file", "L-5"}},
     "cccco"},
    {"EepromWriteFails",
     [](DownloadTest& t) {
         t.file.failWriteOf = ".ur4";
         // The second write to .ur4 fails; the file keeps what was written before it.
         t.file.failWriteAt = 2;
     },
     {{"Failed to write to the file ", "LF5"}},
     "cccpo"},
    {"ApplicationSoftwareHeaderWriteReportsNothing",
     [](DownloadTest& t) {
         t.file.failWriteOf = ".ur5";
         // {0, false} differs from the {0, true} of the index test below: the write returns,
         // reporting zero bytes.
         t.file.failWith = {0, false};
     },
     {{"Wrong number of bytes written", "LF5"}},
     "ccccx"},
    {"ApplicationSoftwareDataWriteReportsAPart",
     [](DownloadTest& t) {
         t.file.failWriteOf = ".ur5";
         t.file.failWriteAt = 3;
         // The third write to .ur5 reports only 1000 bytes.
         t.file.failWith = {1000, false};
     },
     {{"Wrong number of bytes written", "LF5"}},
     "ccccx"},
    {"LostPackets",
     [](DownloadTest& t) { t.box.partitions[1].replies[2].corruptTimes = 2; },
     {{"Sending Status - Packets lost: 2\nPlease reboot computer and start again", "L-5"}},
     "ccccc"},
    {"PacketLengthWrongInChannel",
     [](DownloadTest& t) {
         auto& replies = t.box.partitions[1].replies;
         // The length field of reply 2 is set to 3000, and the replies after it are dropped.
         // Channel stays partial, the last three partitions complete, and a second message reports
         // the transfer incomplete.
         replies[2].bytes = frames::withLengthField(replies[2].bytes, 3000);
         replies.resize(3);  // the box then gets ready for Resource
     },
     {{"Packet length wrong", "LF5"}, {"~Transfer incomplete", "L-5"}},
     "cpccc"},
    {"PortGoneInStage1",
     [](DownloadTest& t) {
         // Reads fail from the very first pump, before any partition file is created.
         static_cast<DownloadEndingTest&>(t).failReadsWhen([] { return true; });
     },
     {{cannotReadPort, "L-5"}},
     "ooooo"},
    {"PortGoneInStage2",
     [](DownloadTest& t) {
         auto& e = static_cast<DownloadEndingTest&>(t);
         e.failReadsWhen([&e] { return e.link.reads().size() == 1; });
     },
     {{cannotReadPort, "L-5"}},
     "ooooo"},
    {"PortGoneBeforeChannel",
     [](DownloadTest& t) {
         auto& e = static_cast<DownloadEndingTest&>(t);
         // Before Channel, so .ur1 is already complete.
         e.failReadsWhen([&e] { return e.inWaitBefore(1); });
     },
     {{cannotReadPort, "L-5"}},
     "coooo"},
    {"PortGoneBeforeApplicationSoftware",
     [](DownloadTest& t) {
         auto& e = static_cast<DownloadEndingTest&>(t);
         // Before Application Software, so no .ur5 has been created yet and the older one stays.
         e.failReadsWhen([&e] { return e.inWaitBefore(4); });
     },
     {{cannotReadPort, "L-5"}},
     "cccco"},
    {"PortGoneAtEepromHeader",
     [](DownloadTest& t) { static_cast<DownloadEndingTest&>(t).failReadsAtCreateOf("ur4"); },
     {{cannotReadPort, "LF5"}},
     "ccceo"},
    {"PortGoneAtApplicationSoftwareHeader",
     [](DownloadTest& t) { static_cast<DownloadEndingTest&>(t).failReadsAtCreateOf("ur5"); },
     {{cannotReadPort, "LF5"}},
     "ccccx"},
    {"PortGoneReceivingResource",
     [](DownloadTest& t) {
         auto& e = static_cast<DownloadEndingTest&>(t);
         e.box.partitions[2].replies[2].bytes.clear();  // the line goes dead at packet 2
         // A failure while receiving Resource keeps the partial .ur3, whereas the same failure in
         // Application Software deletes .ur5.
         e.failReadsWhen([&e] { return e.receiving(2) && e.box.requests == 2; });
     },
     {{cannotReadPort, "LF5"}},
     "ccpoo"},
    {"PortGoneReceivingApplicationSoftware",
     [](DownloadTest& t) {
         auto& e = static_cast<DownloadEndingTest&>(t);
         e.box.partitions[4].replies[2].bytes.clear();
         e.failReadsWhen([&e] { return e.receiving(4) && e.box.requests == 2; });
     },
     {{cannotReadPort, "LF5"}},
     "ccccx"},
    {"PacketLengthRaisedBeforeResource",
     [](DownloadTest& t) {
         auto& e = static_cast<DownloadEndingTest&>(t);
         // Raises the setting mid-download; 2980 is then refused at Resource with its file already
         // created and still empty.
         e.atPump([&e] { return e.inWaitBefore(2); },
                  [&e] { e.settings.packetLengthOverride = 2980; });
     },
     {{"~PacketLength 2980", "LF5"}},
     "cceoo"},
};

// Each row's name becomes its test name, so names must be unique and made only of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Endings, DownloadEndingTest, ::testing::ValuesIn(endings),
                         [](const ::testing::TestParamInfo<Ending>& param) {
                             return std::string(param.param.name);
                         });

// The index file is written before the box is called. When that fails the user is told
// while the file is still open, and the download goes on to complete without it.
TEST_F(DownloadTest, IndexFileFailureIsToldAndTheDownloadGoesOn) {
    // failWriteAt counts the writes to the .dat file; 0 leaves writes alone.
    struct Case {
        const char* name;
        const char* failCreate;
        int failWriteAt;
        WriteResult result;
        Shown first;
    };
    const std::vector<Case> cases = {
        {"cannot be created", ".dat", 0, {}, {"Unable to create a file", "L--"}},
        {"second line fails", "", 2, {0, true}, {"Failed to write to the file ", "LF-"}},
        {"fifth line reports a part", "", 5, {3, false}, {"Wrong number of bytes written", "LF-"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh rig and directory per case, so files and messages don't carry over; it copies
        // the fixture's settings.
        CaseRig<ScriptedDownloadBox> rig{settings};
        TempDir caseDir;
        const std::string index = caseDir.file("box.dat");
        for (const PartitionInfo& info : partitionTable) {
            // One packet per partition (Eeprom Database 4) keeps each case short.
            const int count = info.partition == Partition::EepromDatabase ? 4 : 1;
            rig.box.partitions.push_back(ScriptedDownloadBox::partition(1, count));
        }
        rig.box.announce();
        FaultyOutputFile caseFile;
        caseFile.failCreateOf = c.failCreate;
        if (c.failWriteAt > 0) {
            caseFile.failWriteOf = ".dat";
            caseFile.failWriteAt = c.failWriteAt;
            caseFile.failWith = c.result;
        }
        // The index path with "dat" swapped for "ur5"; its presence at the final message shows the
        // partitions were written.
        const std::string ur5 = index.substr(0, index.size() - 3) + "ur5";
        std::vector<std::string> with;
        rig.window.onMessage = [&](const RecordingWindow::Message&) {
            with.push_back(std::string{rig.link.isOpen() ? 'L' : '-', caseFile.isOpen() ? 'F' : '-',
                                       std::filesystem::exists(ur5) ? '5' : '-'});
        };

        // Completes despite the index failure.
        EXPECT_TRUE(rig.download(index, caseFile).completed());

        // The index error, then the completion message.
        ASSERT_EQ(rig.window.messages.size(), 2u);
        EXPECT_EQ(rig.window.messages[0].text, c.first.text);
        EXPECT_EQ(rig.window.messages[0].caption, "Error");
        EXPECT_EQ(with[0], c.first.with);
        EXPECT_EQ(rig.window.messages[1].text, "Transfer Complete");
        // By completion the link and the index file are closed and .ur5 is on disk.
        EXPECT_EQ(with[1], "--5");
    }
}

}  // namespace
}  // namespace vx20::test
