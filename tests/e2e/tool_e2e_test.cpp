// The vx20-box program itself: its pseudo-terminal, its link name, its ending.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "box/box_image.h"
#include "e2e_fixture.h"
#include "transfer/download.h"

extern char** environ;

namespace vx20::e2e {
namespace {

using namespace std::chrono_literals;

// A running vx20-box, its output going to a file; killed at the end of the test if still there.
class BoxProcess {
  public:
    BoxProcess(std::vector<std::string> args, const std::string& outputPath) {
        args.insert(args.begin(), std::string(VX20_BIN_DIR) + "/vx20-box");
        std::vector<char*> argv;
        for (auto& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ~BoxProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool started() const { return pid_ > 0; }
    void signal(int number) const { kill(pid_, number); }
    // The exit status, or -1 when it has not ended within `bound`.
    int wait(std::chrono::milliseconds bound) {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(20ms);
        }
        return -1;
    }

  private:
    pid_t pid_ = -1;
};

bool appears(const std::string& path) {
    for (int i = 0; i < 250 && !std::filesystem::exists(path); ++i) {
        std::this_thread::sleep_for(20ms);
    }
    return std::filesystem::exists(path);
}

TEST_F(EndToEnd, ToolServesADownloadOnItsLinkNameAndRemovesIt) {
    const std::string boxLink = dir.file("box.tty");
    BoxProcess tool({"send", "--counts", "0,0,0,1,0", "--seed", "5", "--link", boxLink},
                    dir.file("tool.txt"));
    ASSERT_TRUE(tool.started());
    ASSERT_TRUE(appears(boxLink));
    settings.Port = boxLink;
    const std::string index = dir.file("box.dat");
    EXPECT_TRUE(
        runPc([&](TransferContext& c) { return runDownload(c, index.c_str()); }).completed());
    EXPECT_EQ(tool.wait(10s), 0);
    EXPECT_FALSE(std::filesystem::exists(boxLink));

    box::ImageRecipe recipe;
    recipe.counts = {0, 0, 0, 1, 0};
    recipe.seed = 5;
    std::string error;
    const auto image = box::generateImage(recipe, error);
    ASSERT_TRUE(image) << error;
    for (const auto& info : partitionTable) {
        EXPECT_EQ(fileBytes(box::imagePartitionPath(index, info.partition)),
                  (*image)[info.partition].joined())
            << info.labelText;
    }
    const auto output = fileBytes(dir.file("tool.txt"));
    const std::string text(output.begin(), output.end());
    EXPECT_NE(text.find("Eeprom Data: 4 of 4 packets sent"), std::string::npos) << text;
    EXPECT_NE(text.find("box: download served"), std::string::npos) << text;
}

TEST_F(EndToEnd, ToolEndsCleanlyOnSigtermAndSigint) {
    for (const int number : {SIGTERM, SIGINT}) {
        const std::string boxLink = dir.file("wait.tty");
        BoxProcess tool({"receive", "--out", dir.file("out"), "--link", boxLink},
                        dir.file("wait.txt"));
        ASSERT_TRUE(tool.started());
        ASSERT_TRUE(appears(boxLink));
        tool.signal(number);
        EXPECT_EQ(tool.wait(5s), 130) << number;
        EXPECT_FALSE(std::filesystem::exists(boxLink)) << number;
    }
}

}  // namespace
}  // namespace vx20::e2e
