#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "download_fixture.h"
#include "protocol/frame.h"
#include "transfer/download.h"

namespace vx20::test {
namespace {

constexpr const char* oldContent = "left over from an earlier download";
constexpr const char* headerNotReceived = "Header packet NOT received!";
constexpr const char* failedHeader = "Failed to read header packet";

// How a download ends early, and what it must leave behind.
struct Ending {
    const char* name;
    std::function<void(DownloadTest&)> arrange;  // after the image is scripted
    std::vector<std::string> messages;  // texts in order; "~text": a message containing text
    // Per partition file .ur1 .. .ur5: 'c' complete, 'p' created and holding part of it,
    // 'e' created and empty, 'o' the older file untouched, 'x' deleted.
    const char* files;
};

void PrintTo(const Ending& ending, std::ostream* out) {
    *out << ending.name;
}

class DownloadEndingTest : public DownloadTest, public ::testing::WithParamInterface<Ending> {
  public:
    // Runs `action` once, at the first pump where `when` holds.
    void atPump(std::function<bool()> when, std::function<void()> action) {
        pump.onPump = [this, when = std::move(when), action = std::move(action)](int) {
            if (!fired_ && when()) {
                fired_ = true;
                action();
            }
        };
    }
    // Pumps come from the waits (no partition file open) and from the receiver (open).
    void cancelWhen(std::function<bool()> when) {
        atPump(std::move(when), [this] { state.cancelRequested = 1; });
    }
    void failReadsWhen(std::function<bool()> when) {
        atPump(std::move(when), [this] { link.failReadsAfter(0); });
    }
    bool inWaitBefore(int partitionIndex) const {
        return box.acks == partitionIndex + 1 && !file.isOpen();
    }
    bool receiving(int partitionIndex) const {
        return box.acks == partitionIndex + 2 && file.isOpen();
    }
    void failReadsAtCreateOf(const char* suffix) {
        file.onCreate = [this, end = std::string(suffix)](const std::string& created) {
            if (created.size() >= 3 && created.compare(created.size() - 3, 3, end) == 0) {
                link.failReadsAfter(0);
            }
        };
    }

  private:
    bool fired_ = false;
};

TEST_P(DownloadEndingTest, EndsWithItsMessageClosesThePortAndLeavesTheRightFiles) {
    const Ending& ending = GetParam();
    const char* suffixes[] = {"ur1", "ur2", "ur3", "ur4", "ur5"};
    for (const char* suffix : suffixes) {
        dir.write(fileName(suffix).substr(dir.path().string().size() + 1), oldContent);
    }
    scriptImage(3);
    ending.arrange(*this);

    EXPECT_FALSE(run().completed());

    const auto texts = messageTexts();
    ASSERT_EQ(texts.size(), ending.messages.size()) << ::testing::PrintToString(texts);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string& expected = ending.messages[i];
        if (expected.front() == '~') {
            EXPECT_NE(texts[i].find(expected.substr(1)), std::string::npos) << texts[i];
        } else {
            EXPECT_EQ(texts[i], expected);
        }
        EXPECT_EQ(window.messages[i].caption, "Error");
        EXPECT_EQ(window.messages[i].icon, MessageIcon::Error);
    }
    EXPECT_NE(window.statusLine, "Status: Transfer Complete");
    EXPECT_EQ(link.openCount(), 1);
    EXPECT_EQ(link.closeCount(), 1);
    EXPECT_FALSE(link.isOpen());
    EXPECT_FALSE(file.isOpen());
    EXPECT_TRUE(exists("dat"));
    // Every raise of the thread is followed by its lowering.
    int raised = 0;
    for (const auto& change : priorities.changes) {
        raised += change.what == "time-critical" ? 1 : change.what == "normal" ? -1 : 0;
        EXPECT_GE(raised, 0);
        EXPECT_LE(raised, 1);
    }
    EXPECT_EQ(raised, 0);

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
                EXPECT_LT(stored.size(), full.size());
                EXPECT_TRUE(std::equal(stored.begin(), stored.end(), full.begin()));
                break;
            case 'e':
                EXPECT_TRUE(exists(suffixes[i]));
                EXPECT_TRUE(stored.empty());
                break;
            case 'o':
                EXPECT_EQ(std::string(stored.begin(), stored.end()), old);
                break;
            case 'x':
                EXPECT_FALSE(exists(suffixes[i]));
                break;
        }
    }
}

const std::vector<Ending> endings = {
    {"CancelInStage1",
     [](DownloadTest& t) { static_cast<DownloadEndingTest&>(t).cancelWhen([] { return true; }); },
     {},
     "ooooo"},
    {"CancelInStage2",
     [](DownloadTest& t) {
         auto& e = static_cast<DownloadEndingTest&>(t);
         e.cancelWhen([&e] { return e.link.reads().size() == 1; });
     },
     {},
     "ooooo"},
    {"CancelBeforeFlash",
     [](DownloadTest& t) {
         auto& e = static_cast<DownloadEndingTest&>(t);
         e.box.partitions[0].sendsReady = false;  // the box is not ready yet
         e.cancelWhen([&e] { return e.inWaitBefore(0); });
     },
     {},
     "ooooo"},
    {"CancelWhileReceivingFlash",
     [](DownloadTest& t) {
         auto& e = static_cast<DownloadEndingTest&>(t);
         e.cancelWhen([&e] { return e.receiving(0) && e.box.requests == 2; });
     },
     {},
     "poooo"},
    {"CancelBeforeResource",
     [](DownloadTest& t) {
         auto& e = static_cast<DownloadEndingTest&>(t);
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
         e.cancelWhen([&e, passes] { return e.inWaitBefore(2) && ++*passes == 2; });
     },
     {},
     "ccooo"},
    {"ResourceHeaderNotReceived",
     [](DownloadTest& t) { t.box.partitions[2].replies = {{}}; },
     {headerNotReceived, failedHeader},
     "cceoo"},
    {"ApplicationSoftwareHeaderNotReceived",
     [](DownloadTest& t) { t.box.partitions[4].replies = {{}}; },
     {headerNotReceived, failedHeader},
     "ccccx"},
    {"ChannelWrongSize",
     [](DownloadTest& t) {
         t.box.partitions[1].replies[2].bytes = frames::concat({{0x00}, frames::Bytes(2068, ETX)});
     },
     {"Error - Partition is wrong size\n\nRestart Windows and try again"},
     "cpooo"},
    {"ResourceFileCannotBeCreated",
     [](DownloadTest& t) { t.file.failCreateOf = ".ur3"; },
     {"Failed to create file"},
     "ccooo"},
    {"ApplicationSoftwareFileCannotBeCreated",
     [](DownloadTest& t) { t.file.failCreateOf = ".ur5"; },
     {"Failed to create file"},
     "cccco"},
    {"EepromWriteFails",
     [](DownloadTest& t) {
         t.file.failWriteOf = ".ur4";
         t.file.failWriteAt = 2;
     },
     {"Failed to write to the file "},
     "cccpo"},
    {"LostPackets",
     [](DownloadTest& t) { t.box.partitions[1].replies[2].corruptTimes = 2; },
     {"Sending Status - Packets lost: 2\nPlease reboot computer and start again"},
     "ccccc"},
    {"PacketLengthWrongInChannel",
     [](DownloadTest& t) {
         auto& replies = t.box.partitions[1].replies;
         replies[2].bytes = frames::withLengthField(replies[2].bytes, 3000);
         replies.resize(3);  // the box then gets ready for Resource
     },
     {"Packet length wrong", "~Transfer incomplete"},
     "cpccc"},
    {"PortGoneInStage1",
     [](DownloadTest& t) {
         static_cast<DownloadEndingTest&>(t).failReadsWhen([] { return true; });
     },
     {cannotReadPort},
     "ooooo"},
    {"PortGoneInStage2",
     [](DownloadTest& t) {
         auto& e = static_cast<DownloadEndingTest&>(t);
         e.failReadsWhen([&e] { return e.link.reads().size() == 1; });
     },
     {cannotReadPort},
     "ooooo"},
    {"PortGoneBeforeChannel",
     [](DownloadTest& t) {
         auto& e = static_cast<DownloadEndingTest&>(t);
         e.failReadsWhen([&e] { return e.inWaitBefore(1); });
     },
     {cannotReadPort},
     "coooo"},
    {"PortGoneBeforeApplicationSoftware",
     [](DownloadTest& t) {
         auto& e = static_cast<DownloadEndingTest&>(t);
         e.failReadsWhen([&e] { return e.inWaitBefore(4); });
     },
     {cannotReadPort},
     "cccco"},
    {"PortGoneAtEepromHeader",
     [](DownloadTest& t) { static_cast<DownloadEndingTest&>(t).failReadsAtCreateOf("ur4"); },
     {cannotReadPort},
     "ccceo"},
    {"PortGoneAtApplicationSoftwareHeader",
     [](DownloadTest& t) { static_cast<DownloadEndingTest&>(t).failReadsAtCreateOf("ur5"); },
     {cannotReadPort},
     "ccccx"},
    {"PortGoneReceivingResource",
     [](DownloadTest& t) {
         auto& e = static_cast<DownloadEndingTest&>(t);
         e.box.partitions[2].replies[2].bytes.clear();  // the line goes dead at packet 2
         e.failReadsWhen([&e] { return e.receiving(2) && e.box.requests == 2; });
     },
     {cannotReadPort},
     "ccpoo"},
    {"PortGoneReceivingApplicationSoftware",
     [](DownloadTest& t) {
         auto& e = static_cast<DownloadEndingTest&>(t);
         e.box.partitions[4].replies[2].bytes.clear();
         e.failReadsWhen([&e] { return e.receiving(4) && e.box.requests == 2; });
     },
     {cannotReadPort},
     "ccccx"},
    {"PacketLengthRaisedBeforeResource",
     [](DownloadTest& t) {
         auto& e = static_cast<DownloadEndingTest&>(t);
         e.atPump([&e] { return e.inWaitBefore(2); },
                  [&e] { e.settings.packetLengthOverride = 2980; });
     },
     {"~PacketLength 2980"},
     "cceoo"},
};

INSTANTIATE_TEST_SUITE_P(Endings, DownloadEndingTest, ::testing::ValuesIn(endings),
                         [](const ::testing::TestParamInfo<Ending>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace vx20::test
