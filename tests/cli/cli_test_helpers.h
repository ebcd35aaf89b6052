#pragma once
// Small helpers for the command-line tests: a captured stdio stream, text files, and the
// programs of the build started as child processes. Frames and image files come from
// support/frame_builder.h.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "platform/platform.h"
#include "support/frame_builder.h"

namespace vx20::cli::test {

using vx20::test::frames::Bytes;

// A FILE* whose text can be read back.
class CapturedFile {
  public:
    CapturedFile() : file_(std::tmpfile()) {}
    ~CapturedFile() { std::fclose(file_); }
    CapturedFile(const CapturedFile&) = delete;
    CapturedFile& operator=(const CapturedFile&) = delete;
    std::FILE* get() const { return file_; }
    std::string text() const {
        std::fflush(file_);
        std::rewind(file_);
        std::string all;
        char chunk[4096];
        std::size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof chunk, file_)) > 0) {
            all.append(chunk, got);
        }
        std::fseek(file_, 0, SEEK_END);
        return all;
    }

  private:
    std::FILE* file_;
};

// Starts `argv` in `workDir`, its output and errors into the two files; a program that cannot
// be started fails the test (and its waits then say nothing ended).
inline void startProgram(platform::ChildProcess& child, const std::vector<std::string>& argv,
                         const std::string& workDir, const std::string& outPath,
                         const std::string& errPath) {
    std::string error;
    EXPECT_TRUE(child.start({argv, workDir, outPath, errPath}, error)) << error;
}

inline std::string readTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct ProgramRun {
    std::optional<int> status;  // as a shell reports it; nothing: still running at the limit
    std::string out;
    std::string err;
};

// Runs `argv` in `workDir` until it ends, killing it past `limit`; what it wrote to standard
// output and error goes through the two files.
inline ProgramRun runProgram(const std::vector<std::string>& argv, const std::string& workDir,
                             const std::string& outPath, const std::string& errPath,
                             std::chrono::milliseconds limit) {
    ProgramRun run;
    {
        platform::ChildProcess child;
        startProgram(child, argv, workDir, outPath, errPath);
        run.status = child.waitFor(limit);
    }
    run.out = readTextFile(outPath);
    run.err = readTextFile(errPath);
    return run;
}

// Ctrl-C for `child`, which waits with the port `port` open: it must end at once as a cancel
// (status 1, "Cancelled by signal" on standard output, nothing on standard error) and leave
// the port free.
inline void interruptAndExpectCancel(platform::ChildProcess& child, const std::string& outPath,
                                     const std::string& errPath, const std::string& port) {
    const auto interrupted = std::chrono::steady_clock::now();
    child.signal(SIGINT);
    const auto status = child.waitFor(std::chrono::seconds(3));
    const auto took = std::chrono::steady_clock::now() - interrupted;
    EXPECT_EQ(status, 1) << readTextFile(outPath) << readTextFile(errPath);
    EXPECT_LT(took, std::chrono::seconds(1)) << "Ctrl-C ends the program at once";
    EXPECT_NE(readTextFile(outPath).find("Cancelled by signal\n"), std::string::npos)
        << readTextFile(outPath);
    EXPECT_EQ(readTextFile(errPath), "") << "a cancel is no error";
    const auto again = platform::makeSerialLink();
    EXPECT_EQ(again->open(port, 115200), OpenStatus::Ok) << again->lastErrorText();
}

inline void writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::trunc);
    out << text;
}

// A partition file holding only a header that announces no data packets: the smallest
// file an upload accepts, as text for TempDir::write.
inline std::string headerOnlyPartition() {
    const Bytes header = vx20::test::frames::header(9, 0);
    return std::string(header.begin(), header.end());
}

}  // namespace vx20::cli::test
