/*
 * A download test fixture: gtest plus the transfer rig, with a scripted box and a faulty output
 * file writing real files next to box.dat in a fresh temporary directory. scriptImage lays out the
 * five partitions and announces them. run() starts the download through the faulty file. The
 * helpers derive each partition file's path from the index path by swapping its three-letter
 * suffix, read back what was written, and build the bytes a fully accepted partition should hold.
 */
#pragma once
// A download against the scripted box on the fake line, writing real files in a
// temporary directory.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/fake_serial_link.h"
#include "support/faulty_output_file.h"
#include "support/frame_builder.h"
#include "support/recording_window.h"
#include "support/scripted_download_box.h"
#include "support/temp_dir.h"
#include "support/transfer_rig.h"
#include "transfer/download.h"

namespace vx20::test {

class DownloadTest : public ::testing::Test, public TransferRig {
  public:
    DownloadTest() {
        // The baseline every test starts from; each test changes only what it checks.
        settings.Port = "COM3";
        settings.BAUD_RATE = 115200;
        settings.packetLengthOverride = 2048;
        // dir already exists here, since members are constructed before the constructor body runs.
        path = dir.file("box.dat");
    }

    // Five partitions of `packets` full packets each (the header announces 16, Eeprom 4).
    void scriptImage(int packets = 16, std::size_t packetLength = 2048) {
        // Cleared so that calling it again rebuilds the image instead of appending to it.
        box.partitions.clear();
        for (const PartitionInfo& info : partitionTable) {
            const int count = info.partition == Partition::EepromDatabase ? 4 : packets;
            box.partitions.push_back(ScriptedDownloadBox::partition(
                1, count, packetLength, 1000 * static_cast<std::uint32_t>(info.barId)));
        }
        // Called once all five partitions are in place.
        box.announce();
    }

    TransferOutcome run() { return download(path, file); }

    std::string fileName(const char* suffix) const {
        // Drops the last three characters, so path must end in a three-letter suffix:
        // ".../box.dat" gives ".../box.ur1" for "ur1".
        return path.substr(0, path.size() - 3) + suffix;
    }
    bool exists(const char* suffix) const { return std::filesystem::exists(fileName(suffix)); }
    frames::Bytes content(const char* suffix) const {
        std::ifstream in(fileName(suffix), std::ios::binary);
        // A missing file reads as empty.
        return frames::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // What a partition's file holds when all its scripted replies were accepted.
    frames::Bytes scripted(std::size_t partitionIndex) const {
        frames::Bytes all;
        for (const auto& reply : box.partitions.at(partitionIndex).replies) {
            // Every reply of the partition, joined in script order.
            all.insert(all.end(), reply.bytes.begin(), reply.bytes.end());
        }
        return all;
    }
    // The suffixes whose files exist, of ".dat" and "ur1".."ur5".
    std::vector<std::string> existing() const {
        std::vector<std::string> found;
        for (const char* suffix : {"dat", "ur1", "ur2", "ur3", "ur4", "ur5"}) {
            if (exists(suffix)) {
                found.emplace_back(suffix);
            }
        }
        return found;
    }
    std::vector<std::string> messageTexts() const {
        std::vector<std::string> texts;
        for (const auto& m : window.messages) {
            texts.push_back(m.text);
        }
        return texts;
    }

    // Declared before box and file, so it is destroyed after them and removes the directory once
    // the file object is gone.
    TempDir dir;
    ScriptedDownloadBox box{link};
    FaultyOutputFile file;
    std::string path;
};

// Shown when a read on the port fails; the endings table expects it in every PortGone row.
inline constexpr const char* cannotReadPort =
    "Error - Cannot read port\n\nRestart program and try again";

}  // namespace vx20::test
