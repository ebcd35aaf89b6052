#pragma once
// The set-up every upload test shares: a temporary directory for the files, the fake line
// with a scripted box on it, a recording window and the settings of a COM1 at 115200.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "format/frame.h"
#include "format/partition.h"
#include "support/fake_serial_link.h"
#include "support/frame_builder.h"
#include "support/open_files.h"
#include "support/recording_window.h"
#include "support/scripted_upload_box.h"
#include "support/temp_dir.h"
#include "support/transfer_rig.h"
#include "transfer/upload.h"

namespace vx20::test {

inline const std::string readFailedText =
    "Error - Cannot read port\n\nRestart program and try again";
inline const std::string bootText =
    "Transfer Complete - Do not switch off box until 'BOOT' is displayed";
inline const std::string powerCycleText =
    "Transfer Complete - Please switch box power OFF and then ON";

class UploadTest : public ::testing::Test, public TransferRig {
  protected:
    UploadTest() {
        settings.Port = "COM1";
        settings.BAUD_RATE = 115200;
        settings.SPEED = 10;
    }

    // Ticks exactly these send options.
    void tickOnly(std::initializer_list<Partition> partitions) {
        for (const auto& info : partitionTable) {
            window.ticked[info.optionId] =
                std::find(partitions.begin(), partitions.end(), info.partition) != partitions.end();
        }
    }

    std::string imageSet(const std::map<Partition, Bytes>& files) {
        return frames::writeImageSet(dir.path(), "box", files);
    }

    std::string urtFile(const Bytes& contents, const std::string& name = "image.urt") {
        frames::writeBytes(dir.path() / name, contents);
        state.urtMode = 1;
        return (dir.path() / name).string();
    }

    TransferOutcome run(const std::string& path) { return upload(path); }

    // The status lines in the order they were set.
    std::vector<std::string> statusLines() const {
        std::vector<std::string> lines;
        for (const auto& entry : window.log) {
            if (entry.rfind("setStatusLine: ", 0) == 0) {
                lines.push_back(entry.substr(15));
            }
        }
        return lines;
    }

    // Texts of the messages with the caption "Status".
    std::vector<std::string> statusMessages() const {
        std::vector<std::string> texts;
        for (const auto& m : window.messages) {
            if (m.caption == "Status") {
                texts.push_back(m.text);
            }
        }
        return texts;
    }

    // Where `entry` first stands in the window log, or -1.
    long logIndex(const std::string& entry) const {
        const auto it = std::find(window.log.begin(), window.log.end(), entry);
        return it == window.log.end() ? -1 : static_cast<long>(it - window.log.begin());
    }

    // Files this process holds open: an upload must close what it opened.
    static long openDescriptors() { return openFileCount(); }

    TempDir dir;
    ScriptedUploadBox box{link};
};

}  // namespace vx20::test
