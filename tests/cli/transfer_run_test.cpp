// A command-line transfer over the scripted line: how each ending shows on the two streams
// and in the exit status.

#include <gtest/gtest.h>

#include <optional>

#include "cli/transfer_command.h"
#include "cli_test_helpers.h"
#include "support/fake_serial_link.h"
#include "support/read_only_file.h"
#include "support/temp_dir.h"

namespace vx20::cli {
namespace {

using test::CapturedFile;

struct Ending {
    int status;
    std::string out;
    std::string err;
};

Ending runOn(vx20::test::FakeSerialLink& link, Command command, bool cancelFirst,
             bool withFiles = true, const char* readOnlySuffix = nullptr) {
    Invocation invocation;
    invocation.command = command;
    // A download writes the index file as soon as the port is open; an upload needs the
    // partition files before it calls the box.
    const vx20::test::TempDir dir;
    invocation.file = dir.file("box.dat");
    for (const char* suffix : {"ur1", "ur2", "ur3", "ur4", "ur5"}) {
        if (withFiles) {
            dir.write(std::string("box.") + suffix, "");
        }
    }
    std::optional<vx20::test::ReadOnlyFile> readOnly;
    if (readOnlySuffix != nullptr) {
        readOnly.emplace(dir.file(std::string("box.") + readOnlySuffix));
        if (!readOnly->done()) {
            return {-1, "", ""};
        }
    }
    Settings settings;
    settings.Port = "COM1";
    settings.BAUD_RATE = 115200;
    settings.SPEED = 10;
    settings.packetLengthOverride = 2048;
    TransferState state;
    state.cancelRequested.store(cancelFirst ? 1 : 0);
    NoPriorities priorities;
    CapturedFile out;
    CapturedFile err;
    const int status =
        runTransferOn(link, priorities, settings, state, invocation, {out.get(), err.get()});
    return {status, out.text(), err.text()};
}

TEST(TransferRun, EachEndingOnTheRightStream) {
    for (Command command : {Command::Download, Command::Upload}) {
        SCOPED_TRACE(command == Command::Download ? "download" : "upload");
        {
            SCOPED_TRACE("silent box: the failure is still told");
            vx20::test::FakeSerialLink link;
            const Ending ending = runOn(link, command, false);
            EXPECT_EQ(ending.status, exitFailed);
            EXPECT_EQ(ending.err,
                      "Error: Transfer not completed: no answer from the box on COM1\n");
            const char* status = command == Command::Download
                                     ? "Status: Turn On Box Holding Channel Up\n"
                                     : "Status: Turn On Box Holding Channel Down\n";
            EXPECT_NE(ending.out.find(status), std::string::npos) << ending.out;
            EXPECT_EQ(link.closeCount(), 1);
        }
        {
            SCOPED_TRACE("port refused: its own message and the reason, nothing more");
            vx20::test::FakeSerialLink link;
            link.openResult = OpenStatus::CannotOpen;
            link.errorText = "Permission denied";
            const Ending ending = runOn(link, command, false);
            EXPECT_EQ(ending.status, exitFailed);
            EXPECT_EQ(ending.err,
                      "Handle Error: Failed to create a handle to COM port\n  Permission denied\n");
            EXPECT_EQ(ending.out.find("Error"), std::string::npos) << ending.out;
        }
        {
            SCOPED_TRACE("cancelled: said on standard output, no error");
            vx20::test::FakeSerialLink link;
            const Ending ending = runOn(link, command, true);
            EXPECT_EQ(ending.status, exitFailed);
            EXPECT_EQ(ending.err, "");
            EXPECT_NE(ending.out.find("Cancelled\n"), std::string::npos) << ending.out;
            EXPECT_FALSE(link.isOpen());
        }
    }
}

// A download goes on without its index file after saying so; when the box then never
// answers, that is a failure of its own and is told as well.
TEST(TransferRun, SilentBoxIsToldEvenAfterAnEarlierError) {
    const vx20::test::TempDir dir;
    Invocation invocation;
    invocation.command = Command::Download;
    invocation.file = dir.file("absent/box.dat");  // no such folder: the index file fails
    Settings settings;
    settings.Port = "COM1";
    settings.BAUD_RATE = 115200;
    settings.packetLengthOverride = 2048;
    TransferState state;
    NoPriorities priorities;
    vx20::test::FakeSerialLink link;
    CapturedFile out;
    CapturedFile err;

    const int status =
        runTransferOn(link, priorities, settings, state, invocation, {out.get(), err.get()});

    EXPECT_EQ(status, exitFailed);
    EXPECT_EQ(err.text(),
              "Error: Unable to create a file\n"
              "Error: Transfer not completed: no answer from the box on COM1\n");
    EXPECT_TRUE(link.written().empty());
}

// An upload that would stop at a missing file has rewritten the partitions before it by
// then: the command line refuses it before the box is called.
TEST(TransferRun, UploadWithAMissingPartitionFileCallsNoBox) {
    vx20::test::FakeSerialLink link;
    const Ending ending = runOn(link, Command::Upload, false, false);
    EXPECT_EQ(ending.status, exitFailed);
    EXPECT_EQ(link.openCount(), 0);
    EXPECT_TRUE(link.written().empty());
    EXPECT_EQ(ending.err.rfind("Error: Cannot open ", 0), 0u) << ending.err;
    EXPECT_NE(ending.err.find("box.ur1 for sending: No such file or directory\nNothing was sent"),
              std::string::npos)
        << ending.err;
}

// The upload opens each file for reading and writing, so a read-only one would stop it
// after the partitions before it were sent: the same check turns it away first.
TEST(TransferRun, UploadWithAReadOnlyPartitionFileCallsNoBox) {
    vx20::test::FakeSerialLink link;
    const Ending ending = runOn(link, Command::Upload, false, true, "ur5");
    if (ending.status == -1) {
        GTEST_SKIP() << vx20::test::ReadOnlyFile::skipReason;
    }
    EXPECT_EQ(ending.status, exitFailed);
    EXPECT_EQ(link.openCount(), 0);
    EXPECT_TRUE(link.written().empty());
    EXPECT_NE(ending.err.find("box.ur5 for sending: "), std::string::npos) << ending.err;
    EXPECT_NE(ending.err.find("Nothing was sent; the box was not called."), std::string::npos);
}

}  // namespace
}  // namespace vx20::cli
