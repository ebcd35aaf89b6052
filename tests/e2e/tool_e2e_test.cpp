// The vx20-box program itself: its pseudo-terminal, its link name, its ending.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include "box/box_image.h"
#include "e2e_fixture.h"
#include "platform/child_process.h"
#include "transfer/download.h"

namespace vx20::e2e {
namespace {

using namespace std::chrono_literals;

// Starts vx20-box with `args`, its output going to a file; killed at the end of the test if
// still there.
void startTool(platform::ChildProcess& tool, std::vector<std::string> args,
               const std::string& outputPath) {
    // The program path goes first so the arguments read as a command line; the ASSERT here ends
    // only this helper, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop the test too.
    args.insert(args.begin(), std::string(VX20_BIN_DIR) + "/vx20-box");
    std::string error;
    ASSERT_TRUE(tool.start({args, "", outputPath, ""}, error)) << error;
}

bool appears(const std::string& path) {
    // Polls every 20 ms for at most 250 rounds, about 5 s, then reports whether the path exists
    // after one more look.
    for (int i = 0; i < 250 && !std::filesystem::exists(path); ++i) {
        std::this_thread::sleep_for(20ms);
    }
    return std::filesystem::exists(path);
}

TEST_F(EndToEnd, ToolServesADownloadOnItsLinkNameAndRemovesIt) {
    const std::string boxLink = dir.file("box.tty");
    platform::ChildProcess tool;
    ASSERT_NO_FATAL_FAILURE(
        startTool(tool, {"send", "--counts", "0,0,0,1,0", "--seed", "5", "--link", boxLink},
                  dir.file("tool.txt")));
    ASSERT_TRUE(appears(boxLink));
    // The PC opens the tool's link name as its serial port.
    settings.Port = boxLink;
    const std::string index = dir.file("box.dat");
    EXPECT_TRUE(
        runPc([&](TransferContext& c) { return runDownload(c, index.c_str()); }).completed());
    // Once the download is served the tool exits with 0 by itself, and its link must be gone.
    EXPECT_EQ(tool.waitFor(10s), 0);
    EXPECT_FALSE(std::filesystem::exists(boxLink));

    // The same counts and seed given to the tool rebuild the image it served, so each stored
    // partition file can be compared with it.
    const box::BoxImage image = box::generatedImage({.counts = {0, 0, 0, 1, 0}, .seed = 5});
    for (const auto& info : partitionTable) {
        EXPECT_EQ(fileBytes(box::imagePartitionPath(index, info.partition)),
                  image[info.partition].joined())
            << info.labelText;
    }
    const auto output = fileBytes(dir.file("tool.txt"));
    const std::string text(output.begin(), output.end());
    EXPECT_NE(text.find("Eeprom Data: 4 of 4 packets sent"), std::string::npos) << text;
    EXPECT_NE(text.find("box: download served"), std::string::npos) << text;
}

TEST_F(EndToEnd, ToolEndsCleanlyOnSigtermAndSigint) {
    for (const int number : {SIGTERM, SIGINT}) {
        // Both rounds use one link name, so each round's check that the link was removed keeps the
        // next round from finding a leftover one.
        const std::string boxLink = dir.file("wait.tty");
        platform::ChildProcess tool;
        ASSERT_NO_FATAL_FAILURE(startTool(
            tool, {"receive", "--out", dir.file("out"), "--link", boxLink}, dir.file("wait.txt")));
        ASSERT_TRUE(appears(boxLink));
        tool.signal(number);
        // Either signal must end the tool with status 130 within 5 s.
        EXPECT_EQ(tool.waitFor(5s), 130) << number;
        EXPECT_FALSE(std::filesystem::exists(boxLink)) << number;
    }
}

}  // namespace
}  // namespace vx20::e2e
