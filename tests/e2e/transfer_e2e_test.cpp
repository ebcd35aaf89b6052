/*
 * Runs the PC's download and upload through runPc against a simulated box and checks what both
 * sides leave behind. Each test builds a generated box image, tells the box what to serve or take
 * (with faults injected through the config), and runs runDownload or runUpload. It then compares
 * the files on disk, the window's messages and bars, and the box's SendRecord or ReceiveRecord.
 * The round-trip test must download first, because its upload reads back the files that download
 * stored. Between the two runs it reopens the box and points settings.Port at the new port.
 */
#include <gtest/gtest.h>

#include "box/box_receiver.h"
#include "box/box_sender.h"
#include "e2e_fixture.h"
#include "transfer/download.h"
#include "transfer/upload.h"

namespace vx20::e2e {
namespace {

using box::BoxImage;

// Keeps only each message's text, in order, so a test can compare the whole sequence and catch
// extra messages as well as missing ones.
std::vector<std::string> messageTexts(const test::RecordingWindow& window) {
    std::vector<std::string> texts;
    for (const auto& message : window.messages) {
        texts.push_back(message.text);
    }
    return texts;
}

TEST_F(EndToEnd, DownloadStoresTheBoxImageByteForByte) {
    // Short last packets cost the PC a full read time-out each and must still be kept.
    const BoxImage image =
        box::generatedImage({.counts = {1, 0, 2, 1, 1}, .seed = 11, .shortLastLength = 91});
    // An empty SenderConfig injects no faults, so every frame goes out as generated.
    box.serveDownload(image, {});
    const std::string index = dir.file("box.dat");
    EXPECT_TRUE(
        runPc([&](TransferContext& c) { return runDownload(c, index.c_str()); }).completed());
    // value_or lets the checks below run on a default record instead of dereferencing an empty
    // optional when the box recorded no send.
    const box::SendRecord record = box.sent.value_or(box::SendRecord{});
    EXPECT_TRUE(record.completed) << record.error;
    EXPECT_EQ(messageTexts(window), std::vector<std::string>{"Transfer Complete"});

    // The index must list one partition path per line, each ended by a line feed, in
    // partitionTable order.
    std::string expectedIndex;
    for (const auto& info : partitionTable) {
        expectedIndex += box::imagePartitionPath(index, info.partition) + "\n";
        EXPECT_EQ(fileBytes(box::imagePartitionPath(index, info.partition)),
                  image[info.partition].joined())
            << info.labelText;
    }
    const auto indexBytes = fileBytes(index);
    EXPECT_EQ(std::string(indexBytes.begin(), indexBytes.end()), expectedIndex);
}

TEST_F(EndToEnd, RejectedPacketGivesTheLostPacketsErrorAndAllFiles) {
    const BoxImage image = box::generatedImage({.counts = {1, 1, 1, 1, 1}, .seed = 12});
    box::SenderConfig config;
    config.faults.badSum = {2, 3};  // Resource, packet 3, spoiled once
    box.serveDownload(image, config);
    const std::string index = dir.file("lost.dat");
    // The PC reports the transfer as not completed, while the box's own record still completes
    // with exactly one NAK.
    EXPECT_FALSE(
        runPc([&](TransferContext& c) { return runDownload(c, index.c_str()); }).completed());
    const box::SendRecord record = box.sent.value_or(box::SendRecord{});
    EXPECT_TRUE(record.completed) << record.error;
    EXPECT_EQ(record.naks, 1);
    EXPECT_EQ(window.errorTexts(),
              std::vector<std::string>{
                  "Sending Status - Packets lost: 1\nPlease reboot computer and start again"});
    // Every partition file still equals its whole image, including the spoiled packet's data, so
    // the error report does not cost any stored bytes.
    for (const auto& info : partitionTable) {
        EXPECT_EQ(fileBytes(box::imagePartitionPath(index, info.partition)),
                  image[info.partition].joined())
            << info.labelText;
    }
}

TEST_F(EndToEnd, ApplicationSoftwareReplyWithoutStxEndsTheDownloadAsComplete) {
    const BoxImage image = box::generatedImage({.counts = {0, 0, 0, 0, 1}, .seed = 15});
    box::SenderConfig config;
    config.faults.noStx = {4, 3};  // the request for packet 3 gets no frame
    box.serveDownload(image, config);
    const std::string index = dir.file("nostx.dat");
    EXPECT_TRUE(
        runPc([&](TransferContext& c) { return runDownload(c, index.c_str()); }).completed());
    EXPECT_EQ(messageTexts(window), std::vector<std::string>{"Transfer Complete"});
    // The stored file is compared with joined(2), not the whole stream: the frame that never came
    // ends the file early, yet the run counts as complete.
    EXPECT_EQ(fileBytes(box::imagePartitionPath(index, Partition::ApplicationSoftware)),
              image[Partition::ApplicationSoftware].joined(2));
    EXPECT_EQ(window.bars[partitionInfo(Partition::ApplicationSoftware).barId].position, 16);
}

TEST_F(EndToEnd, UploadOfADownloadedImageSetGivesTheBoxExactlyItsFrames) {
    const BoxImage image =
        box::generatedImage({.counts = {1, 0, 1, 1, 1}, .seed = 13, .shortLastLength = 40});
    const std::string index = dir.file("round.dat");
    box.serveDownload(image, {});
    ASSERT_TRUE(
        runPc([&](TransferContext& c) { return runDownload(c, index.c_str()); }).completed());

    // Second act: a new pty, the box now taking an upload of what the PC stored.
    std::string error;
    // The download's run used the first port, so the box is opened again and the settings are
    // pointed at its new name before uploading.
    ASSERT_TRUE(box.open(box::BoxSession::PortHold::Held, error)) << error;
    settings.Port = box.portName();
    box.takeUpload({});
    // Cleared so the check at the end sees only the upload's messages, not the download's
    // "Transfer Complete".
    window.messages.clear();
    EXPECT_TRUE(runPc([&](TransferContext& c) { return runUpload(c, index.c_str()); }).completed());
    const box::ReceiveRecord received = box.received.value_or(box::ReceiveRecord{});
    EXPECT_TRUE(received.completed) << received.error;
    EXPECT_TRUE(received.allSumsHeld());
    for (const auto& info : partitionTable) {
        const auto stored = fileBytes(box::imagePartitionPath(index, info.partition));
        // Partitions are indexed by casting the enum, so each received image lines up with the
        // file stored for the same partition.
        EXPECT_EQ(received.partitions[static_cast<std::size_t>(info.partition)].image.joined(),
                  stored)
            << info.labelText;
    }
    EXPECT_EQ(messageTexts(window),
              std::vector<std::string>{
                  "Transfer Complete - Do not switch off box until 'BOOT' is displayed"});
}

TEST_F(EndToEnd, UrtUploadDeliversTheWholeStream) {
    const BoxImage image = box::generatedImage({.counts = {0, 0, 1, 0, 0}, .seed = 14});
    const auto& stream = image[Partition::Resource];
    const std::string urt = dir.file("stream.urt");
    std::string error;
    ASSERT_TRUE(box::writeUrtFile(stream, urt, error)) << error;
    box::ReceiverConfig config;
    // The receiver is given the stream's data-frame count.
    config.urtCount = static_cast<int>(stream.dataFrameCount());
    config.faults.nakOnce = {0, 5};  // rejected and sent again: a .urt upload still completes
    box.takeUpload(config);
    // The mode is set from the file name before the run, so the upload takes the .urt path.
    state.urtMode = isUrtName(urt.c_str());
    EXPECT_TRUE(runPc([&](TransferContext& c) { return runUpload(c, urt.c_str()); }).completed());
    const box::ReceiveRecord received = box.received.value_or(box::ReceiveRecord{});
    EXPECT_TRUE(received.completed) << received.error;
    // The one rejection is the nakOnce fault; the equality below shows the frame sent again still
    // arrived.
    EXPECT_EQ(received.urt.rejected, 1);
    EXPECT_EQ(received.urt.image.joined(), stream.joined());
}

}  // namespace
}  // namespace vx20::e2e
