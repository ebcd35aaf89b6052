// A command-line transfer over the scripted line: how each ending shows on the two streams
// and in the exit status.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "cli/port_notes.h"
#include "cli/transfer_command.h"
#include "cli_test_helpers.h"
#include "support/fake_serial_link.h"
#include "support/read_only_file.h"
#include "support/scripted_download_box.h"
#include "support/temp_dir.h"
#include "support/this_system.h"

namespace vx20::cli {
namespace {

using test::CapturedFile;
namespace frames = vx20::test::frames;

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
            // A header announcing no data packets: sound, so the box is called.
            frames::writeBytes(dir.file(std::string("box.") + suffix), frames::header(9, 0));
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
    const std::string com1 = portDescription("COM1");  // with its device where that says more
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
            EXPECT_EQ(ending.err, "Handle Error: Failed to create a handle to COM port\n  " + com1 +
                                      ": Permission denied\n");
            EXPECT_EQ(ending.out.find("Error"), std::string::npos) << ending.out;
        }
        {
            SCOPED_TRACE("line gone: its own message, then the port and the reason");
            vx20::test::FakeSerialLink link;
            link.failReadsAfter(0);
            link.errorText = "end of file: the line hung up (device gone or closed)";
            const Ending ending = runOn(link, command, false);
            EXPECT_EQ(ending.status, exitFailed);
            EXPECT_EQ(ending.err,
                      "Error: Error - Cannot read port\n\nRestart program and try again\n  " +
                          com1 + ": end of file: the line hung up (device gone or closed)\n");
        }
        {
            SCOPED_TRACE("a port that keeps its own speed: opened, and said so");
            vx20::test::FakeSerialLink link;
            link.keptSpeed = 9600;
            const Ending ending = runOn(link, command, false);
            EXPECT_NE(ending.out.find("\nNote: " + com1 +
                                      ": the port runs at its own speed of 9600 baud: its "
                                      "driver does not change the speed, so 115200 baud was "
                                      "not set\n"),
                      std::string::npos)
                << ending.out;
            EXPECT_EQ(ending.err,
                      "Error: Transfer not completed: no answer from the box on COM1\n");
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
    // The reason in the system's own words: "No such file or directory" on Linux.
    const std::string reason = platform::systemErrorText(vx20::test::thisSystem().fileNotFound);
    EXPECT_NE(ending.err.find("box.ur1 for sending: " + reason + "\nNothing was sent"),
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
    const vx20::test::ThisSystem& system = vx20::test::thisSystem();
    // The system's own reason: the file's mode, or (as root) its immutable attribute.
    const std::string before = "box.ur5 for sending: ";
    const std::size_t at = ending.err.find(before);
    ASSERT_NE(at, std::string::npos) << ending.err;
    const std::size_t from = at + before.size();
    const std::string reason = ending.err.substr(from, ending.err.find('\n', from) - from);
    EXPECT_TRUE(reason == platform::systemErrorText(system.accessDenied) ||
                reason == platform::systemErrorText(system.immutable))
        << ending.err;
    EXPECT_NE(ending.err.find("Nothing was sent; the box was not called."), std::string::npos);
}

// After a download, one line per partition on standard output: the packets received of
// those announced, and a partition the box ended early said as such.
TEST(TransferRun, DownloadEndsWithThePacketsOfEachPartition) {
    struct Case {
        const char* name;
        int channelPackets;   // data packets the box sends of the 16 Channel Database announces
        bool resourceHeader;  // false: the box never sends Resource's header
        int status;
        const char* summary;
    };
    const Case cases[] = {
        {"all sent", 16, true, exitOk,
         "Packets received:\n  Flash Data: 16 of 16\n  Channel Database: 16 of 16\n"
         "  Resource: 16 of 16\n  Eeprom Data: 4 of 4\n  Application Software: 16 of 16\n"},
        {"cut short by the box", 3, true, exitOk,
         "Packets received:\n  Flash Data: 16 of 16\n"
         "  Channel Database: 3 of 16; cut short: the box stopped sending\n"
         "  Resource: 16 of 16\n  Eeprom Data: 4 of 4\n  Application Software: 16 of 16\n"},
        {"header never came", 16, false, exitFailed,
         "Packets received:\n  Flash Data: 16 of 16\n  Channel Database: 16 of 16\n"
         "  Resource: none received; the transfer stopped here\n  Eeprom Data: not received\n"
         "  Application Software: not received\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const vx20::test::TempDir dir;
        vx20::test::FakeSerialLink link;
        vx20::test::ScriptedDownloadBox box(link);
        for (const PartitionInfo& info : partitionTable) {
            const int packets = info.partition == Partition::EepromDatabase    ? 4
                                : info.partition == Partition::ChannelDatabase ? c.channelPackets
                                                                               : 16;
            box.partitions.push_back(vx20::test::ScriptedDownloadBox::partition(
                1, packets, 2048, 1000 * static_cast<std::uint32_t>(info.barId)));
        }
        if (!c.resourceHeader) {
            box.partitions[2].replies[0].bytes.clear();
        }
        box.announce();
        Invocation invocation;
        invocation.command = Command::Download;
        invocation.file = dir.file("box.dat");
        Settings settings;
        settings.Port = "COM1";
        settings.BAUD_RATE = 115200;
        settings.packetLengthOverride = 2048;
        TransferState state;
        NoPriorities priorities;
        CapturedFile out;
        CapturedFile err;

        const int status =
            runTransferOn(link, priorities, settings, state, invocation, {out.get(), err.get()});

        EXPECT_EQ(status, c.status) << err.text();
        const std::string text = out.text();
        const std::size_t at = text.find("Packets received:");
        ASSERT_NE(at, std::string::npos) << text;
        EXPECT_EQ(text.substr(at, std::string(c.summary).size()), c.summary) << text;
        // The transfer's own ending stays where it was: before the summary, or after it
        // when only the command line tells it.
        if (c.status == exitOk) {
            EXPECT_LT(text.find("Status: Transfer Complete"), at) << text;
            EXPECT_EQ(err.text(), "");
        } else {
            EXPECT_EQ(err.text(),
                      "Error: Header packet NOT received!\nError: Failed to read header packet\n");
        }
    }
}

// A header whose frame would not fit a packet buffer (3000 bytes): length 3000, no data.
test::Bytes overlongHeader() {
    return frames::header(9, 0, 3000);
}

// A header of 69 bytes with the count byte `countByte`.
test::Bytes header69(std::uint8_t countByte) {
    return frames::header(9, countByte, 60);
}

// A .urt file: T, the header, `frames` full data packets.
test::Bytes urtFile(std::uint32_t t, int dataFrames, const test::Bytes& header = header69(7)) {
    test::Bytes all = header;
    for (int i = 0; i < dataFrames; ++i) {
        frames::append(all, frames::dataPacket(static_cast<std::uint32_t>(i + 1)));
    }
    return frames::urtFile(t, all);
}

// A partition announcing 16 packets (4 for the Eeprom Database, box.ur4), holding them all.
test::Bytes soundPartition(const std::string& suffix = "ur1") {
    test::Bytes file = header69(1);
    const int dataFrames = suffix == "ur4" ? 4 : 16;
    for (int i = 0; i < dataFrames; ++i) {
        frames::append(file, frames::dataPacket(static_cast<std::uint32_t>(i + 1)));
    }
    return file;
}

// A file the upload would stop at once it reached it is refused before the box is called:
// nothing goes out on the line, and the error names the file and the fault.
TEST(TransferRun, UploadOfAnUnsoundFileCallsNoBox) {
    test::Bytes badSum = soundPartition();
    badSum[69 + 2069 * 2 + 40] ^= 0x01;
    test::Bytes badEnd = soundPartition();
    badEnd[69 + 2069 * 5 + 2068] = 0x00;
    test::Bytes fewer = soundPartition();
    fewer.resize(69 + 2069 * 12);
    test::Bytes tooShort = soundPartition();
    tooShort.resize(30);
    struct Case {
        const char* name;
        const char* file;  // the file broken (box.urN, or stream.urt for a .urt upload)
        test::Bytes bytes;
        const char* said;
    };
    const std::vector<Case> cases = {
        {"too short for the header", "box.ur1", tooShort,
         "box.ur1: the file is too short to hold a header packet"},
        {"header length past the limit", "box.ur3", overlongHeader(),
         "box.ur3: the header's length 3000 makes a packet longer than 3000 bytes"},
        {"data frame with a wrong sum", "box.ur5", badSum,
         "box.ur5: 1 data frame with a wrong sum field, at offset 4207"},
        {"data frame with a wrong end byte", "box.ur2", badEnd,
         "box.ur2: 1 data frame whose end byte is not ETX, at offset 10414"},
        {"fewer frames than announced", "box.ur1", fewer,
         "box.ur1: 12 data frames stored, 16 announced"},
        {".urt whose count is wrong", "stream.urt", urtFile(9, 3),
         "stream.urt: 3 data frames stored, 8 announced"},
        {".urt too short", "stream.urt", test::Bytes{0, 0, 0, 4},
         "stream.urt: the file is too short to hold a header packet"},
        {".urt header length past the limit", "stream.urt", urtFile(1, 0, overlongHeader()),
         "stream.urt: the header's length 3000 makes a packet longer than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const vx20::test::TempDir dir;
        Invocation invocation;
        invocation.command = Command::Upload;
        invocation.urt = std::string(c.file) == "stream.urt";
        invocation.file = dir.file(invocation.urt ? "stream.urt" : "box.dat");
        for (const char* suffix : {"ur1", "ur2", "ur3", "ur4", "ur5"}) {
            frames::writeBytes(dir.file(std::string("box.") + suffix), soundPartition(suffix));
        }
        frames::writeBytes(dir.file(c.file), c.bytes);
        Settings settings;
        settings.Port = "COM1";
        settings.packetLengthOverride = 2048;
        TransferState state;
        NoPriorities priorities;
        vx20::test::FakeSerialLink link;
        CapturedFile out;
        CapturedFile err;

        const int status =
            runTransferOn(link, priorities, settings, state, invocation, {out.get(), err.get()});

        EXPECT_EQ(status, exitFailed);
        EXPECT_EQ(link.openCount(), 0);
        EXPECT_TRUE(link.written().empty());
        const std::string said = err.text();
        EXPECT_EQ(said.rfind("Error: The ", 0), 0u) << said;
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_NE(said.find("\nNothing was sent; the box was not called."), std::string::npos)
            << said;
        EXPECT_EQ(out.text().find("Sending"), std::string::npos) << out.text();
    }
}

// A refusal names the file as it is: a backslash and an n in a path (C:\new\box.dat) stay
// two characters, not a line break.
TEST(TransferRun, RefusalKeepsABackslashInThePath) {
    const vx20::test::TempDir dir;
    Invocation invocation;
    invocation.command = Command::Upload;
    invocation.file = dir.file("a\\new.dat");
    // On Windows the backslash separates a folder "a"; elsewhere it is part of the name.
    std::filesystem::create_directory(dir.file("a"));
    frames::writeBytes(dir.file("a\\new.ur1"), test::Bytes{1, 2});
    for (const char* suffix : {"ur2", "ur3", "ur4", "ur5"}) {
        frames::writeBytes(dir.file(std::string("a\\new.") + suffix), soundPartition(suffix));
    }
    Settings settings;
    TransferState state;
    NoPriorities priorities;
    vx20::test::FakeSerialLink link;
    CapturedFile out;
    CapturedFile err;

    EXPECT_EQ(runTransferOn(link, priorities, settings, state, invocation, {out.get(), err.get()}),
              exitFailed);
    EXPECT_NE(err.text().find("a\\new.ur1: the file is too short"), std::string::npos)
        << err.text();
    EXPECT_EQ(link.openCount(), 0);
}

// Only the partitions chosen with --only are checked: a broken file left out does not stop
// the upload of the others (the box is called; here it never answers).
TEST(TransferRun, UploadChecksOnlyThePartitionsItSends) {
    const vx20::test::TempDir dir;
    Invocation invocation;
    invocation.command = Command::Upload;
    invocation.file = dir.file("box.dat");
    invocation.partitions = {false, true, true, true, true};
    frames::writeBytes(dir.file("box.ur1"), test::Bytes{1, 2, 3});
    for (const char* suffix : {"ur2", "ur3", "ur4", "ur5"}) {
        frames::writeBytes(dir.file(std::string("box.") + suffix), soundPartition(suffix));
    }
    Settings settings;
    settings.Port = "COM1";
    settings.packetLengthOverride = 2048;
    settings.SPEED = 10;
    TransferState state;
    NoPriorities priorities;
    vx20::test::FakeSerialLink link;
    CapturedFile out;
    CapturedFile err;

    const int status =
        runTransferOn(link, priorities, settings, state, invocation, {out.get(), err.get()});

    EXPECT_EQ(status, exitFailed);
    EXPECT_EQ(link.openCount(), 1);
    EXPECT_EQ(err.text(), "Error: Transfer not completed: no answer from the box on COM1\n");
}

}  // namespace
}  // namespace vx20::cli
