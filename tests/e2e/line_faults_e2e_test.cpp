// A bad line and a bad disk, end to end over a pseudo-terminal with the box emulator: noise,
// packets rejected again and again, a header answered with garbage, a full disk during a
// download and a partition file that cannot be opened for an upload.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "e2e/fault_rig.h"
#include "image/image_set.h"
#include "support/read_only_file.h"
#include "transfer/download.h"
#include "transfer/upload.h"

namespace vx20::e2e {
namespace {

const std::string lostOne = "Please reboot computer and start again";
const std::string bootMessage =
    "Transfer Complete - Do not switch off box until 'BOOT' is displayed";

int totalDataPackets(const box::BoxImage& image) {
    int packets = 0;
    for (const auto& partition : image.partitions) {
        packets += static_cast<int>(partition.dataFrameCount());
    }
    return packets;
}

std::string lostPacketsText(int lost) {
    return "Sending Status - Packets lost: " + std::to_string(lost) + "\n" + lostOne;
}

std::vector<std::string> messageTexts(const test::RecordingWindow& window) {
    std::vector<std::string> texts;
    for (const auto& message : window.messages) {
        texts.push_back(message.text);
    }
    return texts;
}

void expectStored(const std::string& index, const box::BoxImage& image) {
    for (const auto& info : partitionTable) {
        EXPECT_TRUE(box::readWholeFile(box::imagePartitionPath(index, info.partition)) ==
                    image[info.partition].joined())
            << info.labelText;
    }
}

// Noise on the line where the protocol expects to skip it: before every header and before
// every ETB of the announcement and between partitions. The image arrives byte for byte.
TEST(LineFaults, DownloadSkipsNoiseBeforeHeadersAndBetweenPartitions) {
    const box::BoxImage image = box::generatedImage({.counts = {1, 1, 1, 1, 1}, .seed = 31});
    struct NoiseCase {
        const char* where;
        std::size_t beforeHeader;
        BoxFault fault;
    };
    const NoiseCase cases[] = {
        {"1000 bytes before every header", 1000, {}},
        {"300 bytes before every ETB",
         0,
         {FaultAction::Noise, [](const BoxWrites&, std::uint8_t b) { return b == ETB; }, 0, 300}},
    };
    for (const NoiseCase& c : cases) {
        SCOPED_TRACE(c.where);
        FaultRig rig;
        box::SenderConfig config;
        config.faults.noiseBeforeHeader = c.beforeHeader;
        rig.startSender(image, c.fault, config);
        const std::string index = rig.dir.file("noisy.dat");
        EXPECT_TRUE(
            rig.run([&](TransferContext& t) { return runDownload(t, index.c_str()); }).completed());
        EXPECT_EQ(messageTexts(rig.window), std::vector<std::string>{"Transfer Complete"});
        expectStored(index, image);
        rig.expectPortFree();
    }
}

// Noise where the upload waits for the box: before every ENQ, and before the ACKs.
TEST(LineFaults, UploadSkipsNoiseBeforeTheBoxsAnswers) {
    const box::BoxImage image = box::generatedImage({.counts = {1, 1, 1, 1, 1}, .seed = 32});
    struct NoiseCase {
        const char* where;
        std::uint8_t before;
        std::size_t bytes;
    };
    const NoiseCase cases[] = {{"40 bytes before every ENQ", ENQ, 40},
                               {"20 bytes before every ACK", ACK, 20}};
    for (const NoiseCase& c : cases) {
        SCOPED_TRACE(c.where);
        FaultRig rig;
        const std::string index = rig.dir.file("set.dat");
        std::string error;
        ASSERT_TRUE(box::writeImageSet(image, index, error)) << error;
        const std::uint8_t before = c.before;
        rig.startReceiver({FaultAction::Noise,
                           [before](const BoxWrites&, std::uint8_t b) { return b == before; }, 0,
                           c.bytes});
        EXPECT_TRUE(
            rig.run([&](TransferContext& t) { return runUpload(t, index.c_str()); }).completed());
        EXPECT_EQ(messageTexts(rig.window), std::vector<std::string>{bootMessage});
        EXPECT_TRUE(rig.received.completed) << rig.received.error;
        EXPECT_TRUE(rig.received.allSumsHeld());
        for (const auto& info : partitionTable) {
            EXPECT_TRUE(
                rig.received.partitions[static_cast<std::size_t>(info.partition)].image.joined() ==
                image[info.partition].joined())
                << info.labelText;
        }
        rig.expectPortFree();
    }
}

// Every data packet is spoiled on the line three times before it gets through: the
// receiving side rejects each, the image still arrives whole, and the transfer says how
// many were lost (an image set) or completes (a .urt stream).
TEST(LineFaults, EveryPacketRejectedThreeTimesStillArrivesAndIsCounted) {
    const box::BoxImage image = box::generatedImage({.counts = {1, 0, 1, 1, 1}, .seed = 33});
    const int lost = 3 * totalDataPackets(image);
    {
        SCOPED_TRACE("download");
        FaultRig rig;
        SpoilingLink line(rig.link, 3);
        TransferContext spoiled{line,           rig.window,   rig.pump,
                                rig.priorities, rig.settings, rig.state};
        rig.startSender(image, {});
        const std::string index = rig.dir.file("lossy.dat");
        EXPECT_FALSE(
            rig.run([&](TransferContext& t) { return runDownload(t, index.c_str()); }, &spoiled)
                .completed());
        EXPECT_EQ(rig.window.errorTexts(), std::vector<std::string>{lostPacketsText(lost)});
        EXPECT_EQ(rig.sent.naks, lost);
        expectStored(index, image);
        rig.expectPortFree();
    }
    {
        SCOPED_TRACE("image set upload");
        FaultRig rig;
        SpoilingLink line(rig.link, 3);
        TransferContext spoiled{line,           rig.window,   rig.pump,
                                rig.priorities, rig.settings, rig.state};
        const std::string index = rig.dir.file("set.dat");
        std::string error;
        ASSERT_TRUE(box::writeImageSet(image, index, error)) << error;
        rig.startReceiver({});
        EXPECT_FALSE(
            rig.run([&](TransferContext& t) { return runUpload(t, index.c_str()); }, &spoiled)
                .completed());
        EXPECT_EQ(rig.window.errorTexts(), std::vector<std::string>{lostPacketsText(lost)});
        EXPECT_TRUE(rig.received.completed) << rig.received.error;
        for (const auto& info : partitionTable) {
            const auto& got = rig.received.partitions[static_cast<std::size_t>(info.partition)];
            EXPECT_TRUE(got.image.joined() == image[info.partition].joined()) << info.labelText;
        }
        rig.expectPortFree();
    }
    {
        SCOPED_TRACE(".urt upload");
        FaultRig rig;
        SpoilingLink line(rig.link, 3);
        TransferContext spoiled{line,           rig.window,   rig.pump,
                                rig.priorities, rig.settings, rig.state};
        const auto& stream = image[Partition::Resource];
        const std::string urt = rig.dir.file("stream.urt");
        std::string error;
        ASSERT_TRUE(box::writeUrtFile(stream, urt, error)) << error;
        box::ReceiverConfig config;
        config.urtCount = static_cast<int>(stream.dataFrameCount());
        rig.startReceiver({}, config);
        rig.state.urtMode = 1;
        EXPECT_TRUE(rig.run([&](TransferContext& t) { return runUpload(t, urt.c_str()); }, &spoiled)
                        .completed());
        EXPECT_EQ(messageTexts(rig.window), std::vector<std::string>{bootMessage});
        EXPECT_EQ(rig.received.urt.rejected, 3 * static_cast<int>(stream.dataFrameCount()));
        EXPECT_TRUE(rig.received.urt.image.joined() == stream.joined());
        rig.expectPortFree();
    }
}

// The box answers the request for the first header with garbage, or not at all.
TEST(LineFaults, BadHeaderAnswerEndsTheDownloadWithTwoMessages) {
    const box::BoxImage image = box::generatedImage({.counts = {1, 1, 1, 1, 1}, .seed = 34});
    const auto firstHeader = [](const BoxWrites& w, std::uint8_t b) {
        return b == STX && w.frames == 0;
    };
    struct HeaderCase {
        FaultAction action;
        const char* first;
    };
    const HeaderCase cases[] = {{FaultAction::Garble, "Header Packet Invalid"},
                                {FaultAction::Drop, "Header packet NOT received!"}};
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.first);
        FaultRig rig;
        rig.startSender(image, {c.action, firstHeader});
        const std::string index = rig.dir.file("bad.dat");
        EXPECT_FALSE(
            rig.run([&](TransferContext& t) { return runDownload(t, index.c_str()); }).completed());
        EXPECT_EQ(rig.window.errorTexts(),
                  (std::vector<std::string>{c.first, "Failed to read header packet"}));
        const auto flash = box::readWholeFile(rig.dir.file("bad.ur1"));
        ASSERT_TRUE(flash);
        EXPECT_TRUE(flash->empty());
        EXPECT_FALSE(std::filesystem::exists(rig.dir.file("bad.ur2")));
        rig.expectPortFree();
    }
}

// A tmpfs of 64 KiB mounted for the case, unmounted after; empty when mounting is refused.
class SmallDisk {
  public:
    explicit SmallDisk(const std::string& path) : path_(path) {
        std::filesystem::create_directories(path_);
        mounted_ = mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=64k") == 0;
    }
    ~SmallDisk() {
        if (mounted_) {
            umount(path_.c_str());
        }
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }

  private:
    std::string path_;
    bool mounted_ = false;
};

// The disk fills while a partition file is written: the download says so and fails; what
// was complete stays, the partition that met the full disk keeps what fitted.
TEST(LineFaults, FullDiskEndsTheDownloadWithTheWriteError) {
    const box::BoxImage image = box::generatedImage({.counts = {1, 1, 1, 1, 1}, .seed = 35});
    struct DiskCase {
        const char* name;
        bool tmpfs;  // else: Channel Database's file is a link to /dev/full
    };
    for (const DiskCase c : {DiskCase{"a partition file on /dev/full", false},
                             DiskCase{"a 64 KiB tmpfs filling up", true}}) {
        SCOPED_TRACE(c.name);
        FaultRig rig;
        const std::string folder = rig.dir.file("disk");
        SmallDisk disk(folder);
        if (c.tmpfs && !disk.mounted()) {
            GTEST_SKIP() << "mounting a tmpfs is not permitted here: " << std::strerror(errno);
        }
        std::filesystem::create_directories(folder);
        const std::string index = folder + "/full.dat";
        if (!c.tmpfs) {
            std::filesystem::create_symlink("/dev/full", folder + "/full.ur2");
        }
        rig.startSender(image, {});
        EXPECT_FALSE(
            rig.run([&](TransferContext& t) { return runDownload(t, index.c_str()); }).completed());
        EXPECT_EQ(rig.window.errorTexts(),
                  std::vector<std::string>{"Failed to write to the file "});
        EXPECT_TRUE(std::filesystem::exists(index));
        EXPECT_TRUE(box::readWholeFile(folder + "/full.ur1") ==
                    image[Partition::FlashDatabase].joined());
        if (c.tmpfs) {
            // What reached the disk is a true beginning of the partition, never all of it.
            const auto channel = box::readWholeFile(folder + "/full.ur2");
            ASSERT_TRUE(channel);
            const auto whole = image[Partition::ChannelDatabase].joined();
            EXPECT_LT(channel->size(), whole.size());
            EXPECT_TRUE(std::equal(channel->begin(), channel->end(), whole.begin()));
        }
        for (const char* later : {"/full.ur3", "/full.ur4", "/full.ur5"}) {
            EXPECT_FALSE(std::filesystem::exists(folder + later)) << later;
        }
        rig.expectPortFree();
    }
}

// A partition file that cannot be opened for reading and writing stops the upload there:
// the partitions before it reached the box, no final ENQ is sent.
TEST(LineFaults, ReadOnlyPartitionFileStopsTheUploadWithCouldNotOpenFile) {
    const box::BoxImage image = box::generatedImage({.counts = {1, 1, 1, 1, 1}, .seed = 36});
    FaultRig rig;
    const std::string index = rig.dir.file("set.dat");
    std::string error;
    ASSERT_TRUE(box::writeImageSet(image, index, error)) << error;
    test::ReadOnlyFile readOnly(rig.dir.file("set.ur3"));
    if (!readOnly.done()) {
        GTEST_SKIP() << test::ReadOnlyFile::skipReason;
    }
    rig.startReceiver({});
    EXPECT_FALSE(
        rig.run([&](TransferContext& t) { return runUpload(t, index.c_str()); }).completed());
    EXPECT_EQ(rig.window.errorTexts(), std::vector<std::string>{"Could not open file"});
    EXPECT_TRUE(rig.received.partitions[0].complete());
    EXPECT_TRUE(rig.received.partitions[1].complete());
    EXPECT_FALSE(rig.received.partitions[2].received);
    EXPECT_FALSE(rig.received.ended);
    rig.expectPortFree();
}

}  // namespace
}  // namespace vx20::e2e
