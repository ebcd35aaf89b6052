#include "protocol/packet_sender.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "format/frame.h"
#include "image/stdio_files.h"
#include "support/fake_serial_link.h"
#include "support/frame_builder.h"
#include "support/recording_progress.h"
#include "support/scripted_upload_box.h"
#include "support/temp_dir.h"
#include "support/transfer_rig.h"

namespace vx20::test {
namespace {

const Bytes header = frames::header(9, 0);
const Bytes packet1 = frames::dataPacket(1);
const Bytes packet2 = frames::dataPacket(2);
const Bytes packet3 = frames::dataPacket(3);
const Bytes blank(fullPacketSize, 0xFF);  // what goes out once the file is used up

class PacketSenderTest : public ::testing::Test, public TransferRig {
  protected:
    // Sends `contents` as one partition of `count` data packets; the box has asked for
    // the header already unless `askFirst` is false.
    PartitionResult send(const Bytes& contents, std::int32_t count, bool askFirst = true) {
        frames::writeBytes(dir.path() / "box.ur4", contents);
        EXPECT_TRUE(file.open((dir.path() / "box.ur4").string().c_str()));
        if (askFirst) {
            link.arrive(ENQ);
        }
        PacketLine line = context.packetLine();
        PacketSender sender(line, file);
        return sender.sendPartition(count, frameLength(contents.data() + headerAt), headerAt,
                                    progress);
    }

    std::size_t headerAt = 0;
    TempDir dir;
    ScriptedUploadBox box{link};
    StdioUploadFile file;
    RecordingProgress progress;
};

// Sends a partition of `count` data packets from `file` on `rig`'s line; the header's
// length is that of `header`.
PartitionResult sendOn(TransferRig& rig, UploadFile& file, std::int32_t count,
                       RecordingProgress& progress) {
    PacketLine line = rig.context.packetLine();
    PacketSender sender(line, file);
    return sender.sendPartition(count, frameLength(header.data()), 0, progress);
}

// One partition of {header, packet1, packet2} sent to a box of its own that answers
// frame `answeredFrame` with `answer`; for tables of what the box says after a frame.
struct AnsweredRun : TransferRig {
    AnsweredRun(const TempDir& dir, int answeredFrame, const Bytes& answer) {
        box.answerAfterFrame[answeredFrame] = answer;
        const auto path = dir.path() / ("answered" + std::to_string(answeredFrame) + ".ur1");
        frames::writeBytes(path, frames::concat({header, packet1, packet2}));
        EXPECT_TRUE(file.open(path.string().c_str()));
        link.arrive(ENQ);
    }
    PartitionResult send() { return sendOn(*this, file, 2, progress); }

    ScriptedUploadBox box{link};
    StdioUploadFile file;
    RecordingProgress progress;
};

TEST_F(PacketSenderTest, BoxAskingForEveryFrameGetsHeaderAndPackets) {
    const PartitionResult result = send(frames::concat({header, packet1, packet2}), 2);

    EXPECT_EQ(result.ending, PartitionEnding::Complete);
    EXPECT_EQ(result.announced, 2);
    EXPECT_EQ(result.transferred, 2);
    EXPECT_EQ(box.frames, (std::vector<Bytes>{header, packet1, packet2}));
    ASSERT_EQ(link.timeouts().size(), 1u);
    EXPECT_EQ(link.timeouts()[0].readMs, 1000);
    EXPECT_EQ(link.timeouts()[0].writeMs, 1000);
    EXPECT_EQ(link.timeouts()[0].bytesWrittenBefore, 0u);
    EXPECT_EQ(progress.through, 2);
    EXPECT_EQ(progress.position(), 2);
    // The count is reported after every frame, the header's too.
    EXPECT_EQ(progress.lost, std::vector<std::uint16_t>(3, 0));
}

// What the box says after the first data packet, and what the sender makes of it.
TEST_F(PacketSenderTest, HeldByteDecidesAfterEachDataPacket) {
    struct Case {
        const char* name;
        Bytes answer;
        std::vector<Bytes> frames;
        int lost;
        int barPosition;
        std::int64_t lastFrameAtMs;
        int lostReported;  // reported after each frame; nothing follows the last NAK
        PartitionEnding ending;
    };
    const std::vector<Case> cases = {
        {"ENQ: the next frame",
         {ENQ},
         {header, packet1, packet2},
         0,
         2,
         0,
         0,
         PartitionEnding::Complete},
        {"NAK then ENQ: the same packet again",
         {NAK, ENQ},
         {header, packet1, packet1, packet2},
         1,
         3,
         0,
         1,
         PartitionEnding::Complete},
        {"another byte then ENQ: skipped",
         {0x41, ENQ},
         {header, packet1, packet2},
         0,
         2,
         0,
         0,
         PartitionEnding::Complete},
        {"silence, ENQ held: sent after one time-out",
         {},
         {header, packet1, packet2},
         0,
         2,
         1000,
         0,
         PartitionEnding::Complete},
        {"NAK then silence: counted twice, done",
         {NAK},
         {header, packet1},
         2,
         2,
         0,
         0,
         PartitionEnding::CutShortByBox},
        {"ACK then silence: done, bar full",
         {ACK},
         {header, packet1},
         0,
         2,
         0,
         0,
         PartitionEnding::CutShortByBox},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnsweredRun run(dir, 1, c.answer);

        EXPECT_EQ(run.send().ending, c.ending);
        EXPECT_EQ(run.box.frames, c.frames);
        EXPECT_EQ(run.state.lost.count, c.lost);
        EXPECT_EQ(run.state.lost.any, c.lost > 0);
        EXPECT_EQ(run.progress.position(), c.barPosition);
        EXPECT_EQ(run.link.writes().back().atMs, c.lastFrameAtMs);
        EXPECT_EQ(run.progress.lost.back(), c.lostReported);
    }
}

// No ENQ follows the last data packet, so the sender reads once more for the box's
// verdict: a NAK there must not leave the box a packet short.
TEST_F(PacketSenderTest, LastPacketRejectedIsSentAgain) {
    struct Case {
        const char* name;
        Bytes answer;
        std::vector<Bytes> frames;
        int lost;
    };
    const std::vector<Case> cases = {
        {"NAK then ENQ: the last packet again", {NAK, ENQ}, {header, packet1, packet2, packet2}, 1},
        {"NAK then silence: counted twice, done", {NAK}, {header, packet1, packet2}, 2},
        {"silence: done after one time-out", {}, {header, packet1, packet2}, 0},
        {"another byte: done", {ACK}, {header, packet1, packet2}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnsweredRun run(dir, 2, c.answer);

        EXPECT_EQ(run.send().failure, PartitionFailure::None);
        EXPECT_EQ(run.box.frames, c.frames);
        EXPECT_EQ(run.state.lost.count, c.lost);
        EXPECT_EQ(run.state.lost.any, c.lost > 0);
    }
}

// A cancel that cuts a read short (the command line's link does so at once) is not
// silence: the held ENQ must not send one more packet to the box.
TEST_F(PacketSenderTest, ReadCutShortByCancelSendsNothingMore) {
    box.answerAfterFrame[1] = {};
    pump.onPump = [this](int call) {
        if (call == 3) {
            state.cancelRequested = 1;  // lands during the read after packet 1
        }
    };
    EXPECT_EQ(send(frames::concat({header, packet1, packet2}), 2).failure,
              PartitionFailure::Cancelled);
    EXPECT_EQ(box.frames, (std::vector<Bytes>{header, packet1}));
}

TEST_F(PacketSenderTest, ZeroPacketsSendsTheHeaderAlone) {
    EXPECT_EQ(send(frames::concat({header, packet1}), 0).ending, PartitionEnding::Complete);
    EXPECT_EQ(box.frames, std::vector<Bytes>{header});
    EXPECT_EQ(progress.through, 0);
    EXPECT_EQ(link.pendingBytes(), 1u);  // the box's ENQ for a packet that is not sent
}

TEST_F(PacketSenderTest, HeaderWaitHasNoLimitAndSkipsOtherBytes) {
    link.arriveAfter(40'000, {0x41, ACK});
    link.arriveAfter(90'000, {ENQ});
    box.answerAfterFrame[0] = {ACK};

    EXPECT_EQ(send(frames::concat({header, packet1}), 1, false).failure, PartitionFailure::None);
    EXPECT_EQ(box.frames, std::vector<Bytes>{header});
    EXPECT_EQ(link.writes().front().atMs, 90'000);
}

TEST_F(PacketSenderTest, SilentBoxAfterEnqGetsOneFramePerTimeout) {
    box.answerAfterFrame = {{0, {}}, {1, {}}, {2, {}}, {3, {}}};
    EXPECT_EQ(send(frames::concat({header, packet1, packet2}), 3).ending,
              PartitionEnding::Complete);

    ASSERT_EQ(link.writes().size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(link.writes()[i].atMs, static_cast<std::int64_t>(i) * 1000);
    }
    EXPECT_EQ(box.frames.back(), blank);
}

// Every data packet goes out as 2069 bytes read as one frame of length 2060, whatever
// the file holds there; past the end of the file it is 0xFF.
TEST_F(PacketSenderTest, DataPacketsAreAlways2069BytesPaddedPastTheEnd) {
    const Bytes shortFrame = frames::frame(Bytes(100, 0x33));
    Bytes shortPadded = shortFrame;
    shortPadded.resize(fullPacketSize, 0xFF);
    Bytes smallFrames;
    for (int i = 0; i < 40; ++i) {
        const Bytes small = frames::frame(Bytes(50, static_cast<std::uint8_t>(i)));
        smallFrames.insert(smallFrames.end(), small.begin(), small.end());
    }
    const Bytes smallAsOne(smallFrames.begin(), smallFrames.begin() + fullPacketSize);

    struct Case {
        const char* name;
        Bytes file;
        std::int32_t count;
        std::vector<Bytes> frames;
    };
    const std::vector<Case> cases = {
        {"short last frame, then none",
         frames::concat({header, packet1, shortFrame}),
         4,
         {header, packet1, shortPadded, blank, blank}},
        {"file frames of another length",
         frames::concat({header, smallFrames}),
         1,
         {header, smallAsOne}},
        {"bytes before the STX are dropped",
         frames::concat({header, {0x00, 0x11, 0x03}, packet1}),
         1,
         {header, packet1}},
        {"header alone, packets asked for", header, 2, {header, blank, blank}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CaseRig<ScriptedUploadBox> rig{settings};
        frames::writeBytes(dir.path() / "case.ur2", c.file);
        StdioUploadFile caseFile;
        ASSERT_TRUE(caseFile.open((dir.path() / "case.ur2").string().c_str()));
        rig.link.arrive(ENQ);
        RecordingProgress caseProgress;
        EXPECT_EQ(sendOn(rig, caseFile, c.count, caseProgress).ending, PartitionEnding::Complete);
        EXPECT_EQ(rig.box.frames, c.frames);
    }
}

TEST_F(PacketSenderTest, UrtHeaderIsTakenAfterTheSixBytePrefix) {
    headerAt = 6;
    EXPECT_EQ(send(frames::urtFile(3, frames::concat({header, packet1, packet2})), 2).ending,
              PartitionEnding::Complete);
    EXPECT_EQ(box.frames, (std::vector<Bytes>{header, packet1, packet2}));
}

// A NAK that answers the header would step back before the start of the file: the
// position stays, so the next frame is the first data packet, not bytes of the header.
TEST_F(PacketSenderTest, NakStepsBackOnePacketButNeverBeforeTheFile) {
    struct Case {
        const char* name;
        int rejected;
        std::vector<Bytes> frames;
    };
    const std::vector<Case> cases = {
        {"NAK after the second packet", 2, {header, packet1, packet2, packet2, packet3}},
        {"NAK after the header", 0, {header, packet1, packet2, packet3, blank}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CaseRig<ScriptedUploadBox> rig{settings};
        rig.box.answerAfterFrame[c.rejected] = {NAK, ENQ};
        frames::writeBytes(dir.path() / "case.ur3",
                           frames::concat({header, packet1, packet2, packet3}));
        StdioUploadFile caseFile;
        ASSERT_TRUE(caseFile.open((dir.path() / "case.ur3").string().c_str()));
        rig.link.arrive(ENQ);
        RecordingProgress caseProgress;
        EXPECT_EQ(sendOn(rig, caseFile, 3, caseProgress).failure, PartitionFailure::None);
        EXPECT_EQ(rig.box.frames, c.frames);
        EXPECT_EQ(rig.state.lost.count, 1);
    }
}

// A partition's last frame may be shorter than a full packet (the box's own download
// gives such files). Rejected, that same frame goes out again, not 2069 bytes from the
// middle of the packets before it.
TEST_F(PacketSenderTest, RejectedShortLastPacketIsSentAgainWhole) {
    const Bytes shortFrame = frames::frame(Bytes(100, 0x33));
    Bytes shortPadded = shortFrame;
    shortPadded.resize(fullPacketSize, 0xFF);
    struct Case {
        const char* name;
        Bytes answer;
        std::vector<Bytes> frames;
        int lost;
    };
    const std::vector<Case> cases = {
        {"NAK then ENQ: the short frame again",
         {NAK, ENQ},
         {header, packet1, shortPadded, shortPadded},
         1},
        {"NAK then silence: nothing more", {NAK}, {header, packet1, shortPadded}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CaseRig<ScriptedUploadBox> rig{settings};
        rig.box.answerAfterFrame[2] = c.answer;
        frames::writeBytes(dir.path() / "short.ur3", frames::concat({header, packet1, shortFrame}));
        StdioUploadFile caseFile;
        ASSERT_TRUE(caseFile.open((dir.path() / "short.ur3").string().c_str()));
        rig.link.arrive(ENQ);
        RecordingProgress caseProgress;
        EXPECT_EQ(sendOn(rig, caseFile, 2, caseProgress).failure, PartitionFailure::None);
        EXPECT_EQ(rig.box.frames, c.frames);
        EXPECT_EQ(rig.state.lost.count, c.lost);
    }
}

// Cancel, a failed read and a failed write each stop the partition, each saying which.
TEST_F(PacketSenderTest, StopsOnCancelReadFailureAndWriteFailure) {
    struct Case {
        const char* name;
        std::function<void(FakeSerialLink&, ScriptedUploadBox&, CountingPump&, TransferState&)> arm;
        bool boxAsksFirst;
        std::size_t framesSent;
        PartitionFailure failure;
    };
    const std::vector<Case> cases = {
        {"cancel in the header wait",
         [](auto&, auto&, CountingPump& p, TransferState& s) {
             p.onPump = [&s](int call) {
                 if (call == 3) {
                     s.cancelRequested = 1;
                 }
             };
         },
         false, 0, PartitionFailure::Cancelled},
        {"cancel in the data wait",
         [](auto&, ScriptedUploadBox& b, CountingPump& p, TransferState& s) {
             b.answerAfterFrame[0] = {0x41};
             p.onPump = [&s](int call) {
                 if (call == 2) {
                     s.cancelRequested = 1;
                 }
             };
         },
         true, 1, PartitionFailure::Cancelled},
        // Silence after an ENQ normally sends the next frame; not once Cancel came.
        {"cancel during a silent read with ENQ held",
         [](auto&, ScriptedUploadBox& b, CountingPump& p, TransferState& s) {
             b.answerAfterFrame[1] = {};
             p.onPump = [&s](int call) {
                 if (call == 3) {
                     s.cancelRequested = 1;
                 }
             };
         },
         true, 2, PartitionFailure::Cancelled},
        {"read fails in the header wait",
         [](FakeSerialLink& l, auto&, auto&, auto&) { l.failReadsAfter(2500); }, false, 0,
         PartitionFailure::CannotReadPort},
        {"read fails in the data wait",
         [](FakeSerialLink& l, ScriptedUploadBox& b, auto&, auto&) {
             b.answerAfterFrame[0] = {ACK};
             b.afterFrame = [&l](int) { l.failReadsAfter(0); };
         },
         true, 1, PartitionFailure::CannotReadPort},
        {"header write fails",
         [](FakeSerialLink& l, auto&, auto&, auto&) { l.setWritesFail(true); }, true, 0,
         PartitionFailure::HeaderNotSent},
        {"data write fails",
         [](FakeSerialLink& l, ScriptedUploadBox& b, auto&, auto&) {
             b.afterFrame = [&l](int) { l.setWritesFail(true); };
         },
         true, 1, PartitionFailure::PacketNotSent},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CaseRig<ScriptedUploadBox> rig{settings};
        c.arm(rig.link, rig.box, rig.pump, rig.state);
        frames::writeBytes(dir.path() / "case.ur5", frames::concat({header, packet1, packet2}));
        StdioUploadFile caseFile;
        ASSERT_TRUE(caseFile.open((dir.path() / "case.ur5").string().c_str()));
        if (c.boxAsksFirst) {
            rig.link.arrive(ENQ);
        }
        RecordingProgress caseProgress;
        const PartitionResult result = sendOn(rig, caseFile, 2, caseProgress);
        EXPECT_EQ(result.ending, PartitionEnding::Failed);
        EXPECT_EQ(result.failure, c.failure);
        EXPECT_EQ(rig.box.frames.size(), c.framesSent);
        EXPECT_LT(rig.link.nowMs(), 4000);
    }
}

// A count near 2^31 from a .urt file must not overflow the frame loop.
TEST_F(PacketSenderTest, LargestCountStillSendsUntilTheBoxFallsSilent) {
    box.answerAfterFrame[1] = {ACK};
    EXPECT_EQ(send(frames::concat({header, packet1}), INT32_MAX).ending,
              PartitionEnding::CutShortByBox);
    EXPECT_EQ(box.frames, (std::vector<Bytes>{header, packet1}));
    EXPECT_EQ(progress.position(), INT32_MAX);
}

TEST_F(PacketSenderTest, HeaderLengthBeyondTheBufferNeverReadsPastIt) {
    Bytes longHeader = header;
    longHeader[2] = 0x0F;  // length field 4095
    longHeader[3] = 0xFF;
    EXPECT_EQ(send(longHeader, 0).ending, PartitionEnding::Complete);
    ASSERT_EQ(box.frames.size(), 1u);
    EXPECT_EQ(box.frames[0].size(), packetBufferSize);
}

}  // namespace
}  // namespace vx20::test
