// The vx20 program against faults, end to end: Ctrl-C at every wait of both directions
// while the box (the emulator, in this process, on the pseudo-terminal's master side) has
// stopped talking, and two programs trying the same port at once.

#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <csignal>

#include "cli_test_helpers.h"
#include "e2e/fault_rig.h"

namespace vx20::cli {
namespace {

using namespace std::chrono_literals;
using e2e::BoxFault;
using e2e::BoxWrites;
using e2e::FaultAction;
using e2e::FaultRig;
using e2e::framesBefore;
using test::readTextFile;

const std::string vx20Binary = std::string(VX20_BIN_DIR) + "/vx20";

const box::BoxImage& image() {
    static const box::BoxImage generated =
        box::generatedImage({.counts = {1, 1, 1, 1, 1}, .seed = 41});
    return generated;
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

constexpr int kAbsent = -2;
constexpr int kEmpty = -1;
constexpr int kComplete = 999;

struct InterruptCase {
    const char* wait;
    BoxFault stall;            // where the box stops talking
    std::array<int, 5> files;  // a download's partition files afterwards (see kAbsent..)
};

// Starts vx20 with `args` on the rig's port, waits for the box to stall (or, when the stall
// is at the box's first word, for vx20 to open the port), interrupts it well inside its wait
// and checks the ending.
void interruptAndCheck(FaultRig& rig, const std::vector<std::string>& args, bool stallAtFirstWord) {
    const std::string out = rig.dir.file("vx20.out");
    const std::string err = rig.dir.file("vx20.err");
    std::vector<std::string> argv{vx20Binary};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.insert(argv.end(), {"--port", rig.box.portName()});
    platform::ChildProcess child;
    test::startProgram(child, argv, rig.dir.path().string(), out, err);
    const bool waiting = waitUntil(
        [&] {
            return stallAtFirstWord ? readTextFile(out).find("Turn On Box") != std::string::npos
                                    : rig.faultStruck();
        },
        8s);
    ASSERT_TRUE(waiting) << readTextFile(out) << readTextFile(err);
    std::this_thread::sleep_for(250ms);  // well inside the read of that wait
    test::interruptAndExpectCancel(child, out, err, rig.box.portName());
}

TEST(CliFaultMatrix, InterruptAtEveryWaitOfADownload) {
    const int flashFrames = framesBefore(image(), 1);
    const int appStart = framesBefore(image(), 4);
    const InterruptCase cases[] = {
        {"the announcement",
         {FaultAction::Stall, [](const BoxWrites&, std::uint8_t b) { return b == ETB; }},
         {kAbsent, kAbsent, kAbsent, kAbsent, kAbsent}},
        {"the header of Flash Database",
         {FaultAction::Stall,
          [](const BoxWrites& w, std::uint8_t b) { return b == STX && w.frames == 0; }},
         {kEmpty, kAbsent, kAbsent, kAbsent, kAbsent}},
        {"the fifth data packet of Flash Database",
         {FaultAction::Stall,
          [](const BoxWrites& w, std::uint8_t b) { return b == STX && w.frames == 5; }},
         {4, kAbsent, kAbsent, kAbsent, kAbsent}},
        {"the ETB before Channel Database",
         {FaultAction::Stall,
          [flashFrames](const BoxWrites& w, std::uint8_t b) {
              return b == ETB && w.frames == flashFrames;
          }},
         {kComplete, kAbsent, kAbsent, kAbsent, kAbsent}},
        {"the sixth data packet of Application Software",
         {FaultAction::Stall,
          [appStart](const BoxWrites& w, std::uint8_t b) {
              return b == STX && w.frames == appStart + 6;
          }},
         {kComplete, kComplete, kComplete, kComplete, kAbsent}},
    };
    for (const InterruptCase& c : cases) {
        SCOPED_TRACE(c.wait);
        FaultRig rig;
        rig.startSender(image(), c.stall);
        interruptAndCheck(rig, {"download", "image.dat"}, &c == &cases[0]);
        rig.stopBox();
        EXPECT_TRUE(std::filesystem::exists(rig.dir.file("image.dat")));
        for (std::size_t p = 0; p < partitionTable.size(); ++p) {
            SCOPED_TRACE(partitionTable[p].labelText);
            const auto bytes = box::readWholeFile(
                box::imagePartitionPath(rig.dir.file("image.dat"), partitionTable[p].partition));
            if (c.files[p] == kAbsent) {
                EXPECT_FALSE(bytes);
                continue;
            }
            ASSERT_TRUE(bytes);
            const auto& partition = image().partitions[p];
            const auto expected = c.files[p] == kEmpty ? box::Bytes{}
                                  : c.files[p] == kComplete
                                      ? partition.joined()
                                      : partition.joined(static_cast<std::size_t>(c.files[p]));
            EXPECT_TRUE(*bytes == expected) << bytes->size() << " bytes";
        }
    }
}

TEST(CliFaultMatrix, InterruptAtEveryWaitOfAnUpload) {
    const InterruptCase cases[] = {
        {"calling the box",
         {FaultAction::Stall, [](const BoxWrites&, std::uint8_t b) { return b == ACK; }},
         {}},
        {"the header request",
         {FaultAction::Stall,
          [](const BoxWrites& w, std::uint8_t b) { return b == ENQ && w.enqs == 0; }},
         {}},
        {"the fourth data request",
         {FaultAction::Stall,
          [](const BoxWrites& w, std::uint8_t b) { return b == ENQ && w.enqs == 4; }},
         {}},
        {"the handshake before Channel Database",
         {FaultAction::Stall,
          [](const BoxWrites& w, std::uint8_t b) { return b == ACK && w.acks == 1; }},
         {}},
    };
    for (const InterruptCase& c : cases) {
        SCOPED_TRACE(c.wait);
        FaultRig rig;
        std::string error;
        ASSERT_TRUE(box::writeImageSet(image(), rig.dir.file("set.dat"), error)) << error;
        rig.startReceiver(c.stall);
        interruptAndCheck(rig, {"upload", "set.dat"}, false);
        rig.stopBox();
        EXPECT_FALSE(rig.received.ended);
        for (const auto& info : partitionTable) {
            EXPECT_TRUE(box::readWholeFile(
                            box::imagePartitionPath(rig.dir.file("set.dat"), info.partition)) ==
                        image()[info.partition].joined())
                << "an upload leaves its files alone";
        }
    }
}

// The cable pulled in the middle of the data packets: vx20 says why and ends with 1.
TEST(CliFaultMatrix, CableCutMidTransferEndsWithThePortError) {
    struct CutCase {
        const char* command;
        BoxFault cut;
    };
    const CutCase cases[] = {
        {"download",
         {FaultAction::Cut,
          [](const BoxWrites& w, std::uint8_t b) { return b == STX && w.frames == 5; }, 1000}},
        {"upload",
         {FaultAction::Cut,
          [](const BoxWrites& w, std::uint8_t b) { return b == ENQ && w.enqs == 4; }}},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.command);
        FaultRig rig;
        std::string error;
        ASSERT_TRUE(box::writeImageSet(image(), rig.dir.file("set.dat"), error)) << error;
        const bool download = std::string(c.command) == "download";
        if (download) {
            rig.startSender(image(), c.cut);
        } else {
            rig.startReceiver(c.cut);
        }
        const std::string out = rig.dir.file("vx20.out");
        const std::string err = rig.dir.file("vx20.err");
        platform::ChildProcess child;
        test::startProgram(
            child,
            {vx20Binary, c.command, download ? "got.dat" : "set.dat", "--port", rig.box.portName()},
            rig.dir.path().string(), out, err);
        EXPECT_EQ(child.waitFor(15s), 1) << readTextFile(out) << readTextFile(err);
        EXPECT_TRUE(rig.faultStruck());
        // The port's own message, then the port and what the system said of it. A hang-up
        // reaches the read as an end of file, or, when it lands while the read waits, as the
        // wait's hang-up: either reason is the system's, the message before it is one.
        const std::string said = readTextFile(err);
        const std::string message =
            "Error: Error - Cannot read port\n\nRestart program and try again\n  " +
            rig.box.portName() + ": ";
        EXPECT_TRUE(said == message + "end of file: the line hung up (device gone or closed)\n" ||
                    said == message + "the line hung up\n")
            << said;
        EXPECT_EQ(readTextFile(out).find("Transfer Complete"), std::string::npos);
        rig.stopBox();
    }
}

// A second program on a port that a transfer holds fails at once and leaves the first alone:
// the transfer completes, and the port stays exclusive to it.
TEST(CliFaultMatrix, SecondProgramOnTheSamePortFailsAtOnceAndTheFirstCompletes) {
    FaultRig rig;
    rig.startSender(image(), {});
    const std::string firstOut = rig.dir.file("first.out");
    const std::string firstErr = rig.dir.file("first.err");
    platform::ChildProcess first;
    test::startProgram(first, {vx20Binary, "download", "first.dat", "--port", rig.box.portName()},
                       rig.dir.path().string(), firstOut, firstErr);
    ASSERT_TRUE(waitUntil(
        [&] { return readTextFile(firstOut).find("Receiving Flash") != std::string::npos; }, 8s))
        << readTextFile(firstOut) << readTextFile(firstErr);

    for (const char* command : {"download", "upload"}) {
        SCOPED_TRACE(command);
        rig.dir.write("second.ur1",
                      test::headerOnlyPartition());  // an upload checks its files before the port
        const std::string out = rig.dir.file(std::string(command) + ".out");
        const std::string err = rig.dir.file(std::string(command) + ".err");
        const auto started = std::chrono::steady_clock::now();
        std::vector<std::string> args{vx20Binary, command, "second.dat", "--port",
                                      rig.box.portName()};
        if (std::string(command) == "upload") {
            args.insert(args.end(), {"--only", "flash"});
        }
        platform::ChildProcess second;
        test::startProgram(second, args, rig.dir.path().string(), out, err);
        EXPECT_EQ(second.waitFor(3s), 1) << readTextFile(out) << readTextFile(err);
        EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
        EXPECT_EQ(readTextFile(err), "Handle Error: Failed to create a handle to COM port\n  " +
                                         rig.box.portName() + ": Device or resource busy\n");
        int exclusive = 0;
        ASSERT_EQ(ioctl(rig.portFd(), TIOCGEXCL, &exclusive), 0);
        EXPECT_EQ(exclusive, 1) << "the refused program took the port's exclusive use away";
    }

    EXPECT_EQ(first.waitFor(20s), 0) << readTextFile(firstOut) << readTextFile(firstErr);
    EXPECT_EQ(readTextFile(firstErr), "");
    for (const auto& info : partitionTable) {
        EXPECT_TRUE(box::readWholeFile(
                        box::imagePartitionPath(rig.dir.file("first.dat"), info.partition)) ==
                    image()[info.partition].joined())
            << info.labelText;
    }
}

}  // namespace
}  // namespace vx20::cli
