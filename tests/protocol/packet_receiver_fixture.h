#pragma once
// The packet receiver on its own: a fake line whose scripted box serves one partition,
// and a real partition file in a temporary directory.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "protocol/packet_receiver.h"
#include "support/fake_serial_link.h"
#include "support/faulty_output_file.h"
#include "support/frame_builder.h"
#include "support/recording_progress.h"
#include "support/scripted_download_box.h"
#include "support/temp_dir.h"
#include "support/transfer_rig.h"

namespace vx20::receiver_test {

using test::frames::Bytes;
using Reply = test::ScriptedDownloadBox::Reply;
namespace frames = test::frames;

inline Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline Bytes truncated(Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

// The receiver on its own: a fake line whose box serves one partition, a real file, and
// its progress recorded.
class PacketReceiverTest : public ::testing::Test, public test::TransferRig {
  protected:
    void SetUp() override {
        settings.packetLengthOverride = 2048;
        link.setTimeouts(1000, 0);  // what the download leaves in force for the header
        box.partitions.resize(1);
        box.serveFrom(0);
        path = dir.file("box.ur1");
        ASSERT_TRUE(file.create(path.c_str()));
    }

    // Scripts the partition: the header (count byte K, offset byte V), then `replies`.
    void script(std::uint8_t countByte, std::vector<Reply> replies, std::uint8_t offsetByte = 9) {
        header = frames::header(offsetByte, countByte);
        box.partitions[0].replies = {{header}};
        for (auto& reply : replies) {
            box.partitions[0].replies.push_back(std::move(reply));
        }
    }

    // Receives `partition` into the file, with a progress record of its own each time.
    PartitionResult receive(Partition partition) {
        progress = {};
        PacketLine line = context.packetLine();
        const PartitionResult result =
            receiver.receivePartition(line, settings, partition, file, progress);
        file.close();
        return result;
    }

    Bytes stored() const { return readFile(path); }

    test::TempDir dir;
    test::ScriptedDownloadBox box{link};
    PacketReceiver receiver;
    test::RecordingProgress progress;
    test::FaultyOutputFile file;
    std::string path;
    Bytes header;
};

}  // namespace vx20::receiver_test
