// The vx20 program itself: exit statuses, the split of its output between standard output
// and standard error, and that it never waits on standard input.

#include <gtest/gtest.h>

#include "cli_test_helpers.h"
#include "support/temp_dir.h"

namespace vx20::cli {
namespace {

using namespace std::chrono_literals;
using test::ProgramRun;
using test::readTextFile;
using vx20::test::TempDir;

const std::string vx20Binary = std::string(VX20_BIN_DIR) + "/vx20";

ProgramRun runVx20(const TempDir& dir, std::vector<std::string> args,
                   std::chrono::milliseconds timeout = 10s) {
    args.insert(args.begin(), vx20Binary);
    return test::runProgram(args, dir.path().string(), dir.file("stdout.txt"),
                            dir.file("stderr.txt"), timeout);
}

TEST(Vx20Program, ExitStatusesOfUsageAndHelp) {
    TempDir dir;
    struct Case {
        std::vector<std::string> args;
        int status;
        bool saysSomethingOnError;
    };
    const Case cases[] = {
        {{"--help"}, 0, false},
        {{"--version"}, 0, false},
        {{}, 2, true},
        {{"download"}, 2, true},
        {{"upload", "box.dat", "--only", "nothing"}, 2, true},
        {{"ports"}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args.front());
        const ProgramRun run = runVx20(dir, c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(!run.err.empty(), c.saysSomethingOnError) << run.err;
    }
}

// Without config.ini, the defaults serve and nothing is asked; a port that does not exist
// gives the port message on standard error, with the system's reason below it.
TEST(Vx20Program, PortFailureGoesToStandardErrorWithItsReason) {
    TempDir dir;
    for (const char* suffix : {"ur1", "ur2", "ur3", "ur4", "ur5"}) {
        dir.write(std::string("box.") + suffix,
                  test::headerOnlyPartition());  // an upload needs them to call the box
    }
    for (const char* command : {"download", "upload"}) {
        SCOPED_TRACE(command);
        const ProgramRun run = runVx20(
            dir, {command, "box.dat", "--port", "/dev/vx20-no-such-port", "--trace", "t.txt"});
        ASSERT_EQ(run.status, 1) << run.out << run.err;
        const std::string firstLine = "Handle Error: Failed to create a handle to COM port\n";
        ASSERT_EQ(run.err.substr(0, firstLine.size()), firstLine) << run.err;
        const std::string reason = run.err.substr(firstLine.size());
        EXPECT_FALSE(reason.empty()) << "the system's reason follows";
        EXPECT_EQ(run.out.find("Error"), std::string::npos) << run.out;
        EXPECT_FALSE(std::filesystem::exists(dir.file("config.ini")));
        EXPECT_NE(readTextFile(dir.file("t.txt")).find("open /dev/vx20-no-such-port"),
                  std::string::npos);
    }
}

}  // namespace
}  // namespace vx20::cli
