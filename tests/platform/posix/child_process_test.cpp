// A program run as a child process: how it ended, where its output went, an input that
// never answers, signals that reach it whatever this process does with them, and no child
// left behind.

#include "platform/child_process.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/types.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "support/temp_dir.h"

namespace vx20::platform {
namespace {

using namespace std::chrono_literals;

const std::string shell = "/bin/sh";

TEST(ChildProcess, EndingAsAShellReportsIt) {
    struct Case {
        const char* script;
        int status;      // as a shell reports it
        int exitStatus;  // -1: a signal ended it
        int signal;
    };
    const Case cases[] = {
        {"exit 0", 0, 0, 0},
        {"exit 3", 3, 3, 0},
        {"kill -TERM $$", 128 + SIGTERM, -1, SIGTERM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ChildProcess child;
        std::string error;
        ASSERT_TRUE(child.start({{shell, "-c", c.script}, "", "", ""}, error)) << error;
        EXPECT_EQ(child.waitFor(20s), c.status);
        ASSERT_TRUE(child.ending());
        EXPECT_EQ(child.ending()->exitStatus, c.exitStatus);
        EXPECT_EQ(child.ending()->signal, c.signal);
        EXPECT_GT(child.ending()->seconds, 0.0);
        EXPECT_FALSE(child.signal(SIGTERM)) << "an ended child takes no signal";
    }
    // The processor time it used, which the benchmark reports.
    ChildProcess busy;
    std::string error;
    ASSERT_TRUE(busy.start(
        {{shell, "-c", "i=0; while [ $i -lt 200000 ]; do i=$((i+1)); done"}, "", "", ""}, error));
    const ChildEnding ended = busy.wait();
    EXPECT_EQ(ended.exitStatus, 0);
    EXPECT_GT(ended.cpuSeconds, 0.0);
}

TEST(ChildProcess, OutputAndErrorsGoToTheirFilesAndItRunsInItsFolder) {
    test::TempDir dir;
    std::filesystem::create_directories(dir.file("work"));
    const char* script = "pwd; echo one >&2; echo two; echo three >&2";
    {
        ChildProcess child;
        std::string error;
        ASSERT_TRUE(child.start(
            {{shell, "-c", script}, dir.file("work"), dir.file("out"), dir.file("err")}, error))
            << error;
        EXPECT_EQ(child.waitFor(10s), 0);
        EXPECT_EQ(dir.read("out"),
                  std::filesystem::canonical(dir.file("work")).string() + "\ntwo\n");
        EXPECT_EQ(dir.read("err"), "one\nthree\n");
    }
    // One file for both: everything, in the order written, and nothing left of what the file
    // held before.
    dir.write("both", "an earlier run's much longer text\n");
    ChildProcess child;
    std::string error;
    ASSERT_TRUE(child.start(
        {{shell, "-c", script}, dir.file("work"), dir.file("both"), dir.file("both")}, error))
        << error;
    EXPECT_EQ(child.waitFor(10s), 0);
    EXPECT_EQ(dir.read("both"),
              std::filesystem::canonical(dir.file("work")).string() + "\none\ntwo\nthree\n");
}

TEST(ChildProcess, StartFailsWithTheReason) {
    test::TempDir dir;
    struct Case {
        const char* what;
        ChildCommand command;
    };
    const Case cases[] = {
        {"no such program", {{dir.file("nothing-here")}, "", "", ""}},
        {"no such folder", {{shell, "-c", "exit 0"}, dir.file("no-folder"), "", ""}},
        {"an output file in no folder",
         {{shell, "-c", "exit 0"}, "", dir.file("no-folder/out"), ""}},
        {"no program at all", {{}, "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChildProcess child;
        std::string error;
        EXPECT_FALSE(child.start(c.command, error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(child.waitFor(0ms), std::nullopt);
        EXPECT_FALSE(child.ending());
    }
}

// A program that reads its standard input waits, as for a user who types nothing, instead of
// reading the end of an empty file; a bounded wait says it still runs.
TEST(ChildProcess, InputIsNeverWrittenAndAWaitIsBounded) {
    ChildProcess child;
    std::string error;
    ASSERT_TRUE(child.start({{shell, "-c", "read line; exit 5"}, "", "", ""}, error)) << error;
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(child.waitFor(300ms), std::nullopt);
    const auto waited = std::chrono::steady_clock::now() - before;
    EXPECT_GE(waited, 300ms);
    EXPECT_LT(waited, 2s);
    child.kill();
    ASSERT_TRUE(child.ending());
    EXPECT_EQ(child.ending()->signal, SIGKILL);
}

// The signals a test or the soak sends are what a user's Ctrl-C or kill would be, even when
// this process ignores or blocks them (a run in the background ignores SIGINT).
TEST(ChildProcess, SignalsReachTheChildWhateverThisProcessDoesWithThem) {
    struct Case {
        const char* what;
        int number;
        bool block;  // else ignore
    };
    for (const Case c : {Case{"SIGINT ignored here", SIGINT, false},
                         Case{"SIGTERM blocked here", SIGTERM, true}}) {
        SCOPED_TRACE(c.what);
        struct sigaction before {};
        sigset_t maskBefore;
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, c.number);
        if (c.block) {
            pthread_sigmask(SIG_BLOCK, &only, &maskBefore);
        } else {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            sigaction(c.number, &ignore, &before);
        }
        ChildProcess child;
        std::string error;
        const bool started = child.start({{"/bin/sleep", "30"}, "", "", ""}, error);
        if (c.block) {
            pthread_sigmask(SIG_SETMASK, &maskBefore, nullptr);
        } else {
            sigaction(c.number, &before, nullptr);
        }
        ASSERT_TRUE(started) << error;
        std::this_thread::sleep_for(100ms);  // it is running sleep by now
        EXPECT_TRUE(child.signal(c.number));
        EXPECT_EQ(child.waitFor(5s), 128 + c.number);
    }
}

TEST(ChildProcess, NoChildOutlivesItsObject) {
    test::TempDir dir;
    const std::string pidFile = dir.file("pid");
    pid_t pid = -1;
    {
        ChildProcess child;
        std::string error;
        ASSERT_TRUE(child.start(
            {{shell, "-c", "echo $$ > " + pidFile + "; exec sleep 30"}, "", "", ""}, error))
            << error;
        for (int i = 0; i < 200 && dir.read("pid").empty(); ++i) {
            std::this_thread::sleep_for(10ms);
        }
        pid = static_cast<pid_t>(std::atoi(dir.read("pid").c_str()));
        ASSERT_GT(pid, 0);
        EXPECT_EQ(::kill(pid, 0), 0) << "running";
    }
    EXPECT_EQ(::kill(pid, 0), -1) << "killed and reaped, not left as a zombie";
    EXPECT_EQ(errno, ESRCH);
}

}  // namespace
}  // namespace vx20::platform
