/*
 * Uploads .urt files through the upload fixture: the whole file goes out after one ETB and ends
 * with one ENQ, with its own status lines, title and progress bar instead of partition labels. The
 * packet count comes only from the file's 32-bit total, minus one, read as signed. Further tests
 * cover rejected packets, a command-line file, a missing file and the isUrtName extension rule.
 */
#include <climits>
#include <string>
#include <vector>

#include "transfer/upload_fixture.h"

namespace vx20::test {
namespace {

using UrtUploadTest = UploadTest;

const Bytes header = frames::header(9, 5);  // its count byte says 80: never consulted
const Bytes packet1 = frames::dataPacket(1);
const Bytes packet2 = frames::dataPacket(2);

TEST_F(UrtUploadTest, WholeFileGoesOutAsOneStreamWithItsOwnDialogSteps) {
    const std::string path =
        urtFile(frames::urtFile(3, frames::concat({header, packet1, packet2})));
    box.packetsPerPartition = {2};

    EXPECT_TRUE(run(path).completed());
    // Header and both packets go out exactly as stored in the file.
    EXPECT_EQ(link.written(), frames::concat({{ETB}, header, packet1, packet2, {ENQ}}));
    EXPECT_EQ(window.count("resizeControl"), 0);
    EXPECT_EQ(window.count("writePartitionLabels"), 0);
    EXPECT_EQ(window.titles, std::vector<std::string>(3, "Sending Status - Packets lost: 0"));
    EXPECT_EQ(statusLines(),
              (std::vector<std::string>{"Status: Turn On Box Holding Channel Down",
                                        "Status: Sending URT file", "Status: Transfer Complete"}));
    // Bar 1026 is coloured, then the info line is set, then the bar is shown; the log offsets
    // check that order.
    const long colour = logIndex("setBarColour: 1026 20,20,180");
    ASSERT_GE(colour, 0);
    EXPECT_EQ(window.log[static_cast<std::size_t>(colour) + 1], "setInfoLine: Uploading progress");
    EXPECT_EQ(window.log[static_cast<std::size_t>(colour) + 2], "showControl: 1026 show");
    EXPECT_EQ(window.bars[1026].high, 2);
    EXPECT_EQ(window.bars[1026].position, 2);
    EXPECT_EQ(statusMessages(), std::vector<std::string>{bootText});
    EXPECT_EQ(box.etbs, 1);
    EXPECT_FALSE(link.isOpen());
}

// T alone decides how many data packets are offered: N = T - 1, signed.
TEST_F(UrtUploadTest, PacketCountComesFromTheFilesTotal) {
    struct Case {
        const char* name;
        std::uint32_t total;
        std::int32_t rangeHigh;
        std::vector<Bytes> frames;
    };
    // 0x80000001 - 1 = 0x80000000, INT32_MIN when signed; 0xFFFFFFFF - 1 is -2; any negative count
    // sends no frame.
    const std::vector<Case> cases = {
        {"T = 3", 3, 2, {header, packet1, packet2}},
        {"T = 2, count byte says more", 2, 1, {header, packet1}},
        {"T = 1: header only", 1, 0, {header}},
        {"T = 0: nothing", 0, -1, {}},
        {"T = 2^31 + 1: nothing", 0x80000001U, INT32_MIN, {}},
        {"T = 2^32 - 1: nothing", 0xFFFFFFFFU, -2, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CaseRig<ScriptedUploadBox> rig{settings};
        // A negative range means no packets, so the box is told to take 0.
        rig.box.packetsPerPartition = {c.rangeHigh < 0 ? 0 : c.rangeHigh};
        rig.state.urtMode = 1;
        // Every case writes the same three frames; only T differs.
        frames::writeBytes(dir.path() / "case.urt",
                           frames::urtFile(c.total, frames::concat({header, packet1, packet2})));

        EXPECT_TRUE(rig.upload((dir.path() / "case.urt").string()).completed());
        EXPECT_EQ(rig.box.frames, c.frames);
        EXPECT_EQ(rig.window.bars[1026].low, 0);
        EXPECT_EQ(rig.window.bars[1026].high, c.rangeHigh);
        EXPECT_EQ(rig.box.enqs, 1);
        EXPECT_EQ(rig.window.messages.size(), 1u);
        EXPECT_EQ(rig.window.messages[0].text, bootText);
    }
}

TEST_F(UrtUploadTest, RejectedPacketsShowInTheTitleButDoNotFailIt) {
    const std::string path =
        urtFile(frames::urtFile(3, frames::concat({header, packet1, packet2})));
    box.packetsPerPartition = {2};
    // Frame 1 is rejected once and resent; the loss only changes the title, with no error text.
    box.answerAfterFrame[1] = {NAK, ENQ};

    EXPECT_TRUE(run(path).completed());
    EXPECT_EQ(box.frames, (std::vector<Bytes>{header, packet1, packet1, packet2}));
    EXPECT_EQ(window.title, "Sending Status - Packets lost: 1");
    EXPECT_TRUE(window.errorTexts().empty());
    EXPECT_EQ(statusMessages(), std::vector<std::string>{bootText});
}

TEST_F(UrtUploadTest, CommandLineFileSuppressesTheCompletionMessage) {
    // With a command-line file not even the boot text is shown.
    state.commandLineFile = "image.urt";
    const std::string path = urtFile(frames::urtFile(2, frames::concat({header, packet1})));
    EXPECT_TRUE(run(path).completed());
    EXPECT_TRUE(window.messages.empty());
}

TEST_F(UrtUploadTest, MissingFileIsReportedWithoutSendingAnything) {
    state.urtMode = 1;
    EXPECT_FALSE(run((dir.path() / "absent.urt").string()).completed());
    EXPECT_EQ(window.errorTexts(), std::vector<std::string>{"Could not open file"});
    // Only the ETB went out before the open failed.
    EXPECT_EQ(link.written(), Bytes{ETB});
    EXPECT_FALSE(link.isOpen());
}

TEST(IsUrtName, ThreeLettersAfterTheLastDotInAnyCase) {
    struct Case {
        const char* text;
        int urt;
    };
    // Only the text after the last dot counts; it must begin with "urt" in any case, and anything
    // after, even a slash, still matches.
    const std::vector<Case> cases = {
        {"image.urt", 1}, {"IMAGE.URT", 1}, {"a.Urt", 1}, {"x.urt2", 1}, {"dir.urt/file", 1},
        {"box.dat", 0},   {"box.ur", 0},    {"box.", 0},  {"nodot", 0},  {"", 0},
        {"a.urt.dat", 0}, {"a.dat.uRt", 1}, {".urt", 1},  {"box.u", 0},  {"box.urx", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isUrtName(c.text), c.urt) << c.text;
    }
}

}  // namespace
}  // namespace vx20::test
