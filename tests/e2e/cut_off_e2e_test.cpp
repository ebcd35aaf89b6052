// The box cut off mid-transfer (the cable pulled, the box switched off) at every stage of
// both directions: the transfer ends with the port-read error, result 1, the port free, and
// the image set on disk as far as it got.

#include <gtest/gtest.h>

#include "e2e/fault_rig.h"
#include "transfer/download.h"
#include "transfer/upload.h"

namespace vx20::e2e {
namespace {

// The exact text every cut must produce, as the only error shown.
const std::string cannotReadPort = "Error - Cannot read port\n\nRestart program and try again";

// What a partition file holds after the case.
constexpr int kAbsent = -2;     // never created (or deleted)
constexpr int kEmpty = -1;      // created, nothing stored
// Partial counts in the rows must stay below this marker, or they would be read as a whole
// partition.
constexpr int kComplete = 999;  // every frame of the partition
// Any other value n: the header and the first n data frames.

const box::BoxImage& downloadImage() {
    // The image is built on first call and the same one is reused by every download case.
    static const box::BoxImage image = box::generatedImage({.counts = {1, 1, 1, 1, 1}, .seed = 21});
    return image;
}

// Checks that the index file exists, then checks each of the five partition files against its
// marker. A partial count n compares the file with the first n data frames joined after the
// header.
void expectImageSetFiles(const std::string& index, const box::BoxImage& image,
                         const std::array<int, 5>& expected) {
    EXPECT_TRUE(std::filesystem::exists(index)) << "the index file is written first";
    for (std::size_t p = 0; p < partitionTable.size(); ++p) {
        SCOPED_TRACE(partitionTable[p].labelText);
        const std::string path = box::imagePartitionPath(index, partitionTable[p].partition);
        // Read before the switch, so the absent case simply ignores a missing result.
        const auto bytes = box::readWholeFile(path);
        switch (expected[p]) {
            case kAbsent:
                EXPECT_FALSE(std::filesystem::exists(path));
                break;
            case kEmpty:
                // ASSERT ends only this helper call, so the remaining partitions of this case go
                // unchecked.
                ASSERT_TRUE(bytes);
                EXPECT_TRUE(bytes->empty());
                break;
            case kComplete:
                ASSERT_TRUE(bytes);
                EXPECT_TRUE(*bytes == image.partitions[p].joined());
                break;
            default:
                ASSERT_TRUE(bytes);
                EXPECT_TRUE(*bytes ==
                            image.partitions[p].joined(static_cast<std::size_t>(expected[p])))
                    << bytes->size() << " bytes";
        }
    }
}

struct DownloadCut {
    const char* where;
    bool silentBox;  // no box: the cable is pulled during the wait for its announcement
    BoxFault fault;
    std::array<int, 5> files;
};

TEST(CutOff, DownloadEndsWithThePortErrorAndKeepsWhatWasComplete) {
    // Frame counts at which partition 1 and partition 4 begin, used to place cuts at partition
    // boundaries.
    const int flashFrames = framesBefore(downloadImage(), 1);
    const int appStart = framesBefore(downloadImage(), 4);
    // The box is cut when it is about to write the given byte with the given count of frames
    // already written. Example: STX with 5 frames written means the header and 4 data frames are
    // out, so the Flash file holds 4. In the Application Software case, partitions 0 to 3 are
    // complete and the interrupted one is absent.
    const DownloadCut cases[] = {
        {"waiting for the announcement", true, {}, {kAbsent, kAbsent, kAbsent, kAbsent, kAbsent}},
        {"header of Flash Database",
         false,
         {FaultAction::Cut,
          [](const BoxWrites& w, std::uint8_t b) { return b == STX && w.frames == 0; }},
         {kEmpty, kAbsent, kAbsent, kAbsent, kAbsent}},
        {"fifth data packet of Flash Database, half sent",
         false,
         {FaultAction::Cut,
          [](const BoxWrites& w, std::uint8_t b) { return b == STX && w.frames == 5; }, 1000},
         {4, kAbsent, kAbsent, kAbsent, kAbsent}},
        {"between Flash Database and Channel Database",
         false,
         {FaultAction::Cut,
          [flashFrames](const BoxWrites& w, std::uint8_t b) {
              return b == ETB && w.frames == flashFrames;
          }},
         {kComplete, kAbsent, kAbsent, kAbsent, kAbsent}},
        {"sixth data packet of Application Software, half sent",
         false,
         {FaultAction::Cut,
          [appStart](const BoxWrites& w, std::uint8_t b) {
              return b == STX && w.frames == appStart + 6;
          },
          1000},
         {kComplete, kComplete, kComplete, kComplete, kAbsent}},
    };
    for (const DownloadCut& c : cases) {
        SCOPED_TRACE(c.where);
        FaultRig rig;
        if (c.silentBox) {
            // No sender runs; the cable is pulled after 300 during the wait, so all five partition
            // files stay absent, though the index file must still exist.
            rig.pullCableWhileWaiting(300);
        } else {
            rig.startSender(downloadImage(), c.fault);
        }
        const std::string index = rig.dir.file("cut.dat");
        EXPECT_FALSE(
            rig.run([&](TransferContext& t) { return runDownload(t, index.c_str()); }).completed());
        EXPECT_TRUE(rig.faultStruck());
        EXPECT_EQ(rig.window.errorTexts(), std::vector<std::string>{cannotReadPort});
        EXPECT_EQ(rig.window.count("showMessage"), 1);
        // The transfer must notice the cut within 500 ms of the fault, not wait out a timeout.
        EXPECT_LT(rig.sinceFault(), std::chrono::milliseconds(500)) << "a hang-up is seen at once";
        rig.expectPortFree();
        expectImageSetFiles(index, downloadImage(), c.files);
    }
}

struct UploadCut {
    const char* where;
    bool silentBox;
    BoxFault fault;
    int partitionsReceived;  // whole partitions the box got before the cut
};

TEST(CutOff, UploadEndsWithThePortErrorAndLeavesTheFilesAlone) {
    // A separate seed gives the upload its own image.
    const box::BoxImage image = box::generatedImage({.counts = {1, 1, 1, 1, 1}, .seed = 22});
    const UploadCut cases[] = {
        {"calling the box", true, {}, 0},
        {"waiting for the header request",
         false,
         {FaultAction::Cut,
          [](const BoxWrites& w, std::uint8_t b) { return b == ENQ && w.enqs == 0; }},
         0},
        {"waiting for the fourth data request",
         false,
         {FaultAction::Cut,
          [](const BoxWrites& w, std::uint8_t b) { return b == ENQ && w.enqs == 4; }},
         0},
        {"handshake before Channel Database",
         false,
         {FaultAction::Cut,
          [](const BoxWrites& w, std::uint8_t b) { return b == ACK && w.acks == 1; }},
         1},
    };
    for (const UploadCut& c : cases) {
        SCOPED_TRACE(c.where);
        FaultRig rig;
        const std::string index = rig.dir.file("set.dat");
        std::string error;
        // The image set is written to disk first; the final check requires all five files still
        // complete, so an upload never alters them.
        ASSERT_TRUE(box::writeImageSet(image, index, error)) << error;
        if (c.silentBox) {
            rig.pullCableWhileWaiting(300);
        } else {
            rig.startReceiver(c.fault);
        }
        EXPECT_FALSE(
            rig.run([&](TransferContext& t) { return runUpload(t, index.c_str()); }).completed());
        EXPECT_TRUE(rig.faultStruck());
        EXPECT_EQ(rig.window.errorTexts(), std::vector<std::string>{cannotReadPort});
        EXPECT_EQ(rig.window.count("showMessage"), 1);
        EXPECT_LT(rig.sinceFault(), std::chrono::milliseconds(500)) << "a hang-up is seen at once";
        // ended stays false in every case, since each cut comes before the final ENQ.
        EXPECT_FALSE(rig.received.ended) << "no final ENQ reached the box";
        // Counts the partitions the box received whole. A cut at the first ACK leaves one, while
        // cuts during the header or data requests leave none.
        int whole = 0;
        for (const auto& partition : rig.received.partitions) {
            whole += partition.complete() ? 1 : 0;
        }
        EXPECT_EQ(whole, c.partitionsReceived);
        rig.expectPortFree();
        expectImageSetFiles(index, image, {kComplete, kComplete, kComplete, kComplete, kComplete});
    }
}

}  // namespace
}  // namespace vx20::e2e
