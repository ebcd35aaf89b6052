#include <functional>
#include <string>
#include <vector>

#include "transfer/upload_fixture.h"

namespace vx20::test {
namespace {

using UploadWaitsTest = UploadTest;

TEST_F(UploadWaitsTest, SilentBoxIsGivenUpAfterTwoEmptyReadsWithoutMessage) {
    box.answerToEtb = {{0, {}}, {1, {}}};
    const std::string path = imageSet({{Partition::FlashDatabase, frames::partitionFile(0, 0)}});

    EXPECT_FALSE(run(path).completed());
    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(link.written(), (Bytes{ETB, ETB}));
    ASSERT_EQ(link.reads().size(), 2u);
    for (const auto& read : link.reads()) {
        EXPECT_EQ(read.readTimeoutMs, 15000);
        EXPECT_EQ(read.got, 0u);
    }
    EXPECT_EQ(link.nowMs(), 30000);
    EXPECT_EQ(link.closeCount(), 1);
    EXPECT_FALSE(link.isOpen());
}

// Each byte that is not ACK is answered by another ETB; the empty reads are counted over
// the whole call, so the second one ends it even with other bytes in between.
TEST_F(UploadWaitsTest, OtherBytesBeforeTheAckAreAnsweredWithEtb) {
    struct Case {
        const char* name;
        std::map<int, Bytes> answers;
        int result;
        int etbs;
    };
    const std::vector<Case> cases = {
        {"two other bytes, then ACK", {{0, {0x41}}, {1, {0x00, 0x42}}}, 0, 4},
        {"empty read, byte, empty read", {{0, {}}, {1, {0x41}}, {2, {}}}, 1, 3},
    };
    const std::string path = imageSet({{Partition::FlashDatabase, frames::partitionFile(0, 0)}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CaseRig<ScriptedUploadBox> rig{settings};
        rig.box.answerToEtb = c.answers;
        for (const auto& info : partitionTable) {
            rig.window.ticked[info.optionId] = info.partition == Partition::FlashDatabase;
        }
        EXPECT_EQ(rig.upload(path).completed() ? 0 : 1, c.result);
        EXPECT_EQ(rig.box.etbs, c.etbs);
        EXPECT_EQ(rig.box.frames.size(), c.result == 0 ? 1u : 0u);
        EXPECT_EQ(rig.window.errorTexts().size(), 0u);
    }
}

// Flash (header only) then Eeprom (4 packets), with a hook that arms the failure.
struct WaitCase {
    const char* name;
    std::function<void(UploadTest&, FakeSerialLink&, ScriptedUploadBox&, CountingPump&,
                       TransferState&)>
        arm;
    std::size_t frames;  // frames that went out before the upload stopped
    int etbs;
    // What was open while the message showed: "L" the link, "F" the file being sent ("-"
    // where not); the file and then the port are closed after it.
    const char* shownWith = "";
};

class UploadStopTest : public UploadTest {
  protected:
    void runCases(const std::vector<WaitCase>& cases, const std::vector<std::string>& errors) {
        const std::string path =
            imageSet({{Partition::FlashDatabase, frames::partitionFile(0, 0)},
                      {Partition::EepromDatabase, frames::partitionFile(1, 4)}});
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            CaseRig<ScriptedUploadBox> rig{settings};
            rig.box.packetsPerPartition = {0, 4};
            for (const auto& info : partitionTable) {
                rig.window.ticked[info.optionId] = info.partition == Partition::FlashDatabase ||
                                                   info.partition == Partition::EepromDatabase;
            }
            c.arm(*this, rig.link, rig.box, rig.pump, rig.state);

            const long descriptors = openDescriptors();
            EXPECT_FALSE(rig.upload(path).completed());
            EXPECT_EQ(openDescriptors(), descriptors);
            EXPECT_EQ(rig.box.frames.size(), c.frames);
            EXPECT_EQ(rig.box.etbs, c.etbs);
            EXPECT_EQ(rig.box.enqs, 0);
            EXPECT_EQ(rig.window.errorTexts(), errors);
            EXPECT_EQ(rig.shownWith, errors.empty() ? std::vector<std::string>{}
                                                    : std::vector<std::string>{c.shownWith});
            EXPECT_TRUE(statusMessagesOf(rig.window).empty());
            EXPECT_EQ(rig.link.closeCount(), 1);
            EXPECT_FALSE(rig.link.isOpen());
            // A stop never waits out a silent line: at most one read time-out of its wait.
            EXPECT_LE(rig.link.nowMs(), 16000);
        }
    }

    static std::vector<std::string> statusMessagesOf(const RecordingWindow& w) {
        std::vector<std::string> texts;
        for (const auto& m : w.messages) {
            if (m.caption == "Status") {
                texts.push_back(m.text);
            }
        }
        return texts;
    }
};

void cancelAt(CountingPump& p, TransferState& s, int call) {
    p.onPump = [&s, call](int n) {
        if (n == call) {
            s.cancelRequested = 1;
        }
    };
}

TEST_F(UploadStopTest, CancelAtEachWaitClosesThePortWithoutMessage) {
    runCases(
        {
            {"calling the box",
             [](auto&, auto&, ScriptedUploadBox& b, CountingPump& p, TransferState& s) {
                 b.answerToEtb[0] = {};
                 cancelAt(p, s, 1);
             },
             0, 1},
            {"handshake between partitions",
             [](auto&, auto&, ScriptedUploadBox& b, auto&, TransferState& s) {
                 b.afterFrame = [&s](int frame) {
                     if (frame == 0) {
                         s.cancelRequested = 1;
                     }
                 };
             },
             1, 1},
            {"sender waiting for the header request",
             [](auto&, auto&, ScriptedUploadBox& b, CountingPump& p, TransferState& s) {
                 b.answerToEtb[0] = {ACK};
                 cancelAt(p, s, 2);
             },
             0, 1},
            {"sender waiting for a data request",
             [](auto&, auto&, ScriptedUploadBox& b, auto&, TransferState& s) {
                 b.answerAfterFrame[1] = {0x41};
                 b.afterFrame = [&s](int frame) {
                     if (frame == 1) {
                         s.cancelRequested = 1;
                     }
                 };
             },
             2, 2},
            {"final ENQ",
             [](auto&, auto&, ScriptedUploadBox& b, auto&, TransferState& s) {
                 b.afterFrame = [&s](int frame) {
                     if (frame == 5) {
                         s.cancelRequested = 1;
                     }
                 };
             },
             6, 2},
        },
        {});
}

// A read that fails (device gone) is not a silent line: it ends the upload at once.
TEST_F(UploadStopTest, FailedReadAtEachWaitEndsWithCannotReadPort) {
    runCases(
        {
            {"calling the box",
             [](auto&, FakeSerialLink& l, ScriptedUploadBox& b, auto&, auto&) {
                 b.answerToEtb[0] = {};
                 l.failReadsAfter(0);
             },
             0, 1, "L-"},
            {"handshake between partitions",
             [](auto&, FakeSerialLink& l, ScriptedUploadBox& b, auto&, auto&) {
                 b.answerToEtb[1] = {};
                 b.afterFrame = [&l](int) { l.failReadsAfter(0); };
             },
             1, 2, "L-"},
            {"sender waiting for the header request",
             [](auto&, FakeSerialLink& l, ScriptedUploadBox& b, auto&, auto&) {
                 b.answerToEtb[0] = {ACK};
                 l.failReadsAfter(0);
             },
             0, 1, "LF"},
            {"sender waiting for a data request",
             [](auto&, FakeSerialLink& l, ScriptedUploadBox& b, auto&, auto&) {
                 b.answerAfterFrame[2] = {};
                 b.afterFrame = [&l](int frame) {
                     if (frame == 2) {
                         l.failReadsAfter(0);
                     }
                 };
             },
             3, 2, "LF"},
            // The device gone after the last packet: the final ENQ cannot be written, and
            // trying again must not spin on writes that fail at once.
            {"final ENQ",
             [](auto&, FakeSerialLink& l, ScriptedUploadBox& b, auto&, auto&) {
                 l.writeLimit = 1000;
                 b.afterFrame = [&l](int frame) {
                     if (frame == 5) {
                         l.setWritesFail(true);
                         l.failReadsAfter(1500);  // after the read for the last packet's verdict
                     }
                 };
             },
             6, 2, "L-"},
        },
        {readFailedText});
}

// A final ENQ that did not go out (the write timed out) is tried again, after one read of
// the line, until it does.
TEST_F(UploadTest, FinalEnqIsWrittenAgainAfterAWriteThatTimedOut) {
    const std::string path = imageSet({{Partition::FlashDatabase, frames::partitionFile(0, 0)}});
    tickOnly({Partition::FlashDatabase});
    box.afterFrame = [this](int) { link.failNextWrites(2); };
    EXPECT_TRUE(run(path).completed());
    EXPECT_EQ(box.enqs, 1);
    EXPECT_EQ(statusMessages(), std::vector<std::string>{powerCycleText});
    EXPECT_TRUE(window.errorTexts().empty());
}

}  // namespace
}  // namespace vx20::test
