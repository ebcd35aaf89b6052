// vx20 end to end over pseudo-terminals: the box emulator (vx20-box) on one side, the vx20
// program on the other, both as child processes, as a user would run them.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sstream>

#include "cli_test_helpers.h"
#include "support/pty_pair.h"
#include "support/temp_dir.h"

namespace vx20::cli {
namespace {

using namespace std::chrono_literals;
using test::ProgramRun;
using test::readTextFile;

const std::string vx20Binary = std::string(VX20_BIN_DIR) + "/vx20";
const std::string boxBinary = std::string(VX20_BIN_DIR) + "/vx20-box";
constexpr auto transferLimit = 60s;  // longest any one transfer in these tests may take

// The data packets of a .urt stream: its packet count less the header.
std::uint32_t urtDataPackets(const std::string& urt) {
    const auto byte = [&](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(urt[i]));
    };
    return ((byte(2) << 24) | (byte(3) << 16) | (byte(4) << 8) | byte(5)) - 1;
}

class CliEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(boxBinary)) {
            GTEST_SKIP() << "the box emulator is not built";
        }
        std::filesystem::create_directories(dir.file("pc"));
        // The image the box sends, and the one the PC uploads.
        const ProgramRun made = runProgram(
            {boxBinary, "generate", "--out", dir.file("sets"), "--name", "sent", "--urt", "app"},
            "generate", 20s);
        ASSERT_EQ(made.status, 0) << made.out << made.err;
    }

    ProgramRun runProgram(const std::vector<std::string>& args, const std::string& name,
                          std::chrono::milliseconds limit) {
        return test::runProgram(args, dir.path().string(), dir.file(name + ".out"),
                                dir.file(name + ".err"), limit);
    }

    // Starts the box on a new pseudo-terminal, named by the link `port()`.
    void startBox(std::vector<std::string> args) {
        args.insert(args.begin(), boxBinary);
        args.insert(args.end(), {"--link", port()});
        test::startProgram(box, args, dir.path().string(), dir.file("box.out"),
                           dir.file("box.err"));
        for (int i = 0; i < 200 && !std::filesystem::exists(port()); ++i) {
            std::this_thread::sleep_for(25ms);
        }
        ASSERT_TRUE(std::filesystem::exists(port())) << readTextFile(dir.file("box.out"));
    }

    std::optional<int> boxEnded() { return box.waitFor(10s); }
    // Ends a box that serves one transfer after another: Ctrl-C, and its link is gone.
    void stopBox() {
        box.signal(SIGINT);
        EXPECT_TRUE(box.waitFor(10s).has_value()) << boxSaid();
        EXPECT_FALSE(std::filesystem::exists(port()));
    }
    // Waits until the box has said `line` at least `count` times.
    bool boxSaidTimes(const std::string& line, std::size_t count) {
        for (int i = 0; i < 400; ++i) {
            std::size_t times = 0;
            const std::string said = boxSaid();
            for (std::size_t at = said.find(line); at != std::string::npos;
                 at = said.find(line, at + 1)) {
                ++times;
            }
            if (times >= count) {
                return true;
            }
            std::this_thread::sleep_for(25ms);
        }
        return false;
    }
    // Waits until the box has stored `count` uploads.
    bool boxStored(std::size_t count) { return boxSaidTimes("box: stored in", count); }
    // Waits until a serving box is ready for its transfer number `count` (from 1): it has
    // seen the last program close the port. A program that opened the port sooner could
    // reopen it between two of the box's looks, and the box would wait on for a close.
    bool boxReadyFor(std::size_t count) {
        return boxSaidTimes("waiting for the PC to open the port", count);
    }
    std::string boxSaid() const { return readTextFile(dir.file("box.out")); }

    ProgramRun vx20(std::vector<std::string> args) {
        args.insert(args.begin(), vx20Binary);
        return runProgram(args, "vx20", transferLimit);
    }

    std::string port() const { return dir.file("port"); }
    std::string sent(const std::string& suffix) const { return dir.file("sets/sent." + suffix); }

    void expectSameFile(const std::string& a, const std::string& b) {
        const std::string left = readTextFile(a);
        EXPECT_FALSE(left.empty()) << a;
        EXPECT_TRUE(left == readTextFile(b)) << a << " differs from " << b;
    }

    vx20::test::TempDir dir;
    platform::ChildProcess box;
};

TEST_F(CliEndToEnd, DownloadStoresTheBoxImageByteForByte) {
    startBox({"send", "--image", sent("dat")});
    const ProgramRun run =
        vx20({"download", "pc/image.dat", "--port", port(), "--trace", "pc/trace.txt"});
    EXPECT_EQ(run.status, 0) << run.out << run.err << boxSaid();
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("Status: Transfer Complete\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Transfer Complete\n"), std::string::npos);
    EXPECT_EQ(run.out.find('\r'), std::string::npos) << "plain progress when piped";
    for (const char* suffix : {"ur1", "ur2", "ur3", "ur4", "ur5"}) {
        expectSameFile(dir.file(std::string("pc/image.") + suffix), sent(suffix));
    }
    EXPECT_NE(readTextFile(dir.file("pc/trace.txt")).find("sum ok"), std::string::npos);
    EXPECT_EQ(boxEnded(), 0) << boxSaid();
}

TEST_F(CliEndToEnd, RejectedPacketEndsTheDownloadWithTheLostPacketsError) {
    startBox({"send", "--image", sent("dat"), "--bad-sum", "channel:3"});
    const ProgramRun run =
        vx20({"download", "pc/image.dat", "--port", port(), "--trace", "pc/trace.txt"});
    EXPECT_EQ(run.status, 1) << run.out << run.err << boxSaid();
    EXPECT_EQ(run.err,
              "Error: Sending Status - Packets lost: 1\nPlease reboot computer and start again\n");
    EXPECT_NE(run.out.find("Packets lost: 1"), std::string::npos) << run.out;
    // The packet sent again was stored in its sound form.
    expectSameFile(dir.file("pc/image.ur2"), sent("ur2"));
    const std::string trace = readTextFile(dir.file("pc/trace.txt"));
    const std::size_t wrong = trace.find("sum WRONG");
    ASSERT_NE(wrong, std::string::npos);
    const std::size_t answer = trace.find("-> @", wrong);
    ASSERT_NE(answer, std::string::npos);
    const std::string line = trace.substr(answer, trace.find('\n', answer) - answer);
    EXPECT_NE(line.find("NAK (0x15)"), std::string::npos) << "the bad frame is answered: " << line;
    boxEnded();
}

TEST_F(CliEndToEnd, UploadSendsTheWholeSetOrTheChosenPartitions) {
    struct UploadCase {
        const char* only;  // nullptr: all five
        std::vector<const char*> stored;
        std::vector<const char*> notStored;
        const char* message;
    };
    const UploadCase cases[] = {
        {nullptr,
         {"ur1", "ur2", "ur3", "ur4", "ur5"},
         {},
         "Transfer Complete - Do not switch off box until 'BOOT' is displayed\n"},
        {"eeprom,flash",
         {"ur1", "ur4"},
         {"ur2", "ur3", "ur5"},
         "Transfer Complete - Please switch box power OFF and then ON\n"},
    };
    for (const UploadCase& c : cases) {
        SCOPED_TRACE(c.only != nullptr ? c.only : "all");
        const std::string out = dir.file(c.only != nullptr ? "box-some" : "box-all");
        std::vector<std::string> boxArgs{"receive", "--out", out, "--name", "got"};
        std::vector<std::string> args{"upload", sent("dat"), "--port", port()};
        if (c.only != nullptr) {
            boxArgs.insert(boxArgs.end(), {"--partitions", c.only});
            args.insert(args.end(), {"--only", c.only});
        }
        startBox(boxArgs);
        const ProgramRun run = vx20(args);
        EXPECT_EQ(run.status, 0) << run.out << run.err << boxSaid();
        EXPECT_EQ(run.err, "");
        EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
        EXPECT_EQ(boxEnded(), 0) << boxSaid();
        for (const char* suffix : c.stored) {
            expectSameFile(out + "/got." + suffix, sent(suffix));
        }
        for (const char* suffix : c.notStored) {
            EXPECT_FALSE(std::filesystem::exists(out + "/got." + suffix)) << suffix;
        }
    }
}

TEST_F(CliEndToEnd, UrtUploadSendsTheStreamWhole) {
    const std::string urt = readTextFile(sent("urt"));
    ASSERT_GT(urt.size(), 6u);
    startBox({"receive", "--out", dir.file("box-urt"), "--name", "got", "--urt-count",
              std::to_string(urtDataPackets(urt))});
    const ProgramRun run = vx20({"upload", sent("urt"), "--port", port()});
    EXPECT_EQ(run.status, 0) << run.out << run.err << boxSaid();
    EXPECT_NE(run.out.find("Status: Sending URT file\n"), std::string::npos) << run.out;
    EXPECT_EQ(boxEnded(), 0) << boxSaid();
    const std::string got = readTextFile(dir.file("box-urt/got.urt"));
    ASSERT_EQ(got.size(), urt.size());
    EXPECT_TRUE(got.compare(2, std::string::npos, urt, 2) == 0) << "count and frames alike";
}

// The names of tests/e2e/file_names.txt, one a line, without the comment lines.
std::vector<std::string> fileNames() {
    std::vector<std::string> names;
    std::istringstream lines(
        readTextFile(std::string(VX20_SOURCE_DIR) + "/tests/e2e/file_names.txt"));
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.front() != '#') {
            names.push_back(line);
        }
    }
    return names;
}

// A name under `folder` that makes a path of exactly 259 characters with its 4-character
// suffix, in folders and a name of "Länge" and "ü": more bytes than characters.
std::string longPathStem(const std::string& folder) {
    std::string stem = folder;
    std::size_t characters = folder.size();  // the test folder's name is ASCII
    const std::string umlaut = "\xC3\xBC";
    while (259 - characters > 60) {
        stem += "/L\xC3\xA4nge";
        for (int i = 0; i < 45; ++i) {
            stem += umlaut;
        }
        characters += 51;
        std::filesystem::create_directories(stem);
    }
    stem += "/";
    for (characters += 1; characters < 259 - 4; ++characters) {
        stem += umlaut;
    }
    return stem;
}

// Every file name of the table, and a long path, all the way: downloaded as NAME.dat,
// inspected, uploaded as an image set and as NAME.urt; the box gets every byte, the index
// file names the partition files in UTF-8, and the "Omega" files beside "Ωmega" stay as
// they were. One box serves each kind of transfer for the whole table; each program starts
// once the box has seen the one before it close the port.
TEST_F(CliEndToEnd, FilesNamedInAnyLettersAreTheFilesSent) {
    const std::string pc = dir.file("pc");
    std::vector<std::string> stems;
    for (const std::string& name : fileNames()) {
        stems.push_back(pc + "/" + name);
    }
    ASSERT_GE(stems.size(), 6u);
    stems.push_back(longPathStem(pc));
    // The look-alike: another image under the name a lossy conversion would make.
    for (const char* suffix : {"dat", "ur1", "ur2", "ur3", "ur4", "ur5", "urt"}) {
        test::writeText(pc + "/Omega." + suffix, std::string("not this one: ") + suffix);
    }
    const std::string urt = readTextFile(sent("urt"));
    for (const std::string& stem : stems) {
        std::filesystem::copy_file(sent("urt"), stem + ".urt");
    }

    startBox({"send", "--image", sent("dat"), "--serve"});
    for (std::size_t i = 0; i < stems.size(); ++i) {
        const std::string& stem = stems[i];
        SCOPED_TRACE(stem);
        ASSERT_TRUE(boxReadyFor(i + 1)) << boxSaid();
        const ProgramRun run = vx20({"download", stem + ".dat", "--port", port()});
        ASSERT_EQ(run.status, 0) << run.out << run.err << boxSaid();
        std::string lines;
        for (const char* suffix : {"ur1", "ur2", "ur3", "ur4", "ur5"}) {
            expectSameFile(stem + "." + suffix, sent(suffix));
            lines += stem + "." + suffix + "\n";
        }
        EXPECT_EQ(readTextFile(stem + ".dat"), lines) << "the index names them in UTF-8";
        for (const char* kind : {".dat", ".urt"}) {
            const ProgramRun inspected = vx20({"inspect", stem + kind});
            EXPECT_EQ(inspected.status, 0) << inspected.out << inspected.err;
            EXPECT_NE(inspected.out.find(stem + kind), std::string::npos) << inspected.out;
        }
    }
    stopBox();

    startBox({"receive", "--out", dir.file("box-set"), "--name", "got", "--serve"});
    for (std::size_t i = 0; i < stems.size(); ++i) {
        SCOPED_TRACE(stems[i]);
        ASSERT_TRUE(boxReadyFor(i + 1)) << boxSaid();
        const ProgramRun run = vx20({"upload", stems[i] + ".dat", "--port", port()});
        ASSERT_EQ(run.status, 0) << run.out << run.err << boxSaid();
        ASSERT_TRUE(boxStored(i + 1)) << boxSaid();
        for (const char* suffix : {"ur1", "ur2", "ur3", "ur4", "ur5"}) {
            expectSameFile(dir.file("box-set/got.") + suffix, sent(suffix));
        }
    }
    stopBox();

    startBox({"receive", "--out", dir.file("box-urt"), "--name", "got", "--urt-count",
              std::to_string(urtDataPackets(urt)), "--serve"});
    for (std::size_t i = 0; i < stems.size(); ++i) {
        SCOPED_TRACE(stems[i]);
        ASSERT_TRUE(boxReadyFor(i + 1)) << boxSaid();
        const ProgramRun run = vx20({"upload", stems[i] + ".urt", "--port", port()});
        ASSERT_EQ(run.status, 0) << run.out << run.err << boxSaid();
        ASSERT_TRUE(boxStored(i + 1)) << boxSaid();
        const std::string got = readTextFile(dir.file("box-urt/got.urt"));
        ASSERT_EQ(got.size(), urt.size());
        EXPECT_TRUE(got.compare(2, std::string::npos, urt, 2) == 0) << "count and frames alike";
    }
    stopBox();

    for (const char* suffix : {"dat", "ur1", "ur2", "ur3", "ur4", "ur5", "urt"}) {
        EXPECT_EQ(readTextFile(pc + "/Omega." + suffix), std::string("not this one: ") + suffix);
    }
}

// Ctrl-C while vx20 waits for a box that never comes: it ends at once, says so, and the
// port is free again.
TEST(CliEndToEndSignal, InterruptDuringTheWaitForTheBoxEndsPromptlyAndFreesThePort) {
    for (const char* command : {"download", "upload"}) {
        SCOPED_TRACE(command);
        vx20::test::TempDir dir;
        for (const char* suffix : {"ur1", "ur2", "ur3", "ur4", "ur5"}) {
            dir.write(std::string("image.") + suffix,
                      test::headerOnlyPartition());  // an upload needs them first
        }
        vx20::test::PtyPair pty;
        const std::string out = dir.file("out");
        const std::string err = dir.file("err");
        platform::ChildProcess child;
        test::startProgram(child, {vx20Binary, command, "image.dat", "--port", pty.portName()},
                           dir.path().string(), out, err);
        for (int i = 0; i < 200 && readTextFile(out).find("Turn On Box") == std::string::npos;
             ++i) {
            std::this_thread::sleep_for(25ms);
        }
        ASSERT_NE(readTextFile(out).find("Turn On Box"), std::string::npos) << readTextFile(err);
        std::this_thread::sleep_for(300ms);  // well inside a read of the wait
        test::interruptAndExpectCancel(child, out, err, pty.portName());
    }
}

}  // namespace
}  // namespace vx20::cli
