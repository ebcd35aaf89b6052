// The tracing link records a scripted exchange byte for byte and leaves it as it was.

#include <gtest/gtest.h>

#include "cli/cli_test_helpers.h"
#include "format/frame.h"
#include "port/tracing_serial_link.h"
#include "support/fake_serial_link.h"
#include "support/frame_builder.h"

namespace vx20 {
namespace {

using cli::test::Bytes;
using cli::test::CapturedFile;
using vx20::test::FakeSerialLink;

// What each read gave back, in call order: the bytes it brought, its count and its failed flag.
// The bare run and the traced run are compared field by field.
struct Outcome {
    std::vector<std::uint8_t> bytesRead;
    std::vector<std::size_t> counts;
    std::vector<bool> failures;
};

// Byte 4 is the first data byte of frame({1, 2, 3}). Setting it to 9 makes the data sum 9 + 2 + 3
// = 14, while the sum field still says 6, as the trace line expects.
Bytes badSumFrame() {
    Bytes frame = test::frames::frame({1, 2, 3});
    frame[4] = 9;  // data changed after the sum was taken
    return frame;
}

// One exchange: ETB/ACK, a good and a bad frame, a silent read, a short frame written with
// bytes after it, and a failed read at the end.
Outcome runExchange(SerialLink& link, FakeSerialLink& fake) {
    fake.arrive(ETB);
    fake.arriveAfter(5, test::frames::frame({1, 2, 3}));
    fake.arriveAfter(5, badSumFrame());
    Outcome outcome;
    // Only `count` bytes are taken from the buffer, so a read that times out or fails adds nothing
    // to bytesRead.
    auto note = [&](const ReadResult& result, const std::uint8_t* data) {
        outcome.counts.push_back(result.count);
        outcome.failures.push_back(result.failed);
        outcome.bytesRead.insert(outcome.bytesRead.end(), data, data + result.count);
    };
    EXPECT_EQ(link.open("COM1", 115200), OpenStatus::Ok);
    link.setTimeouts(1000, 0);
    std::uint8_t byte = 0;
    note(link.readByte(byte), &byte);
    EXPECT_EQ(link.writeByte(ACK), 1u);
    std::uint8_t buffer[3000] = {};
    // A frame is its data plus 9 bytes, so three data bytes make 12. Each of these reads takes
    // exactly one whole frame.
    note(link.readBlock(buffer, 12), buffer);
    note(link.readBlock(buffer, 12), buffer);
    note(link.readByte(byte), &byte);  // silent line: times out
    Bytes outgoing = test::frames::frame({7, 7});
    // The two-byte frame is 11 bytes long; five 0xEE bytes make it 16, which the trace reports as
    // 5 bytes after the frame.
    outgoing.resize(outgoing.size() + 5, 0xEE);
    EXPECT_EQ(link.writeBlock(outgoing.data(), outgoing.size()), outgoing.size());
    // From here on every read fails. The trace must show this read failing after 0 of its 20
    // bytes.
    fake.failReadsAfter(0);
    note(link.readBlock(buffer, 20), buffer);
    link.close();
    return outcome;
}

// The same exchange runs once on a bare fake and once through the tracing link. Equal outcomes,
// equal written bytes, equal reads and equal time-out calls show that tracing changes nothing.
TEST(TracingSerialLink, RecordsEveryByteWithoutChangingTheExchange) {
    FakeSerialLink bare;
    const Outcome expected = runExchange(bare, bare);

    FakeSerialLink traced;
    // The error text is set on the traced fake only, because only that run's trace shows it in the
    // failure line.
    traced.errorText = "Input/output error";
    CapturedFile file;
    Outcome got;
    {
        TracingSerialLink tracing(traced, file.get());
        got = runExchange(tracing, traced);
    }
    EXPECT_EQ(got.bytesRead, expected.bytesRead);
    EXPECT_EQ(got.counts, expected.counts);
    EXPECT_EQ(got.failures, expected.failures);
    EXPECT_EQ(traced.written(), bare.written());
    EXPECT_EQ(traced.reads().size(), bare.reads().size());
    EXPECT_EQ(traced.timeouts().size(), bare.timeouts().size());
    EXPECT_EQ(traced.closeCount(), 1);

    const std::string trace = file.text();
    // The @ numbers count bytes in each direction on its own. Received: ETB at 0, the first frame
    // at 1, the second at 1 + 12 = 13. Sent: ACK at 0, the outgoing frame at 1.
    const char* expectedLines[] = {
        "open COM1 at 115200 baud: ok",
        "time-outs: read 1000 ms, write 0 ms",
        "<- @0 ETB (0x17)",
        "-> @0 ACK (0x06)",
        "<- @1 12 bytes, frame L=3 (12 bytes), sum ok (6), end ETX",
        " 02 00 00 03 01 02 03 00 00 00 06 03",
        "<- @13 12 bytes, frame L=3 (12 bytes), sum WRONG (field 6, data 14), end ETX",
        "<- read timed out after 0 of 1 bytes",
        "-> @1 16 bytes, frame L=2 (11 bytes), sum ok (14), end ETX, 5 bytes after it",
        "<- read FAILED after 0 of 20 bytes on COM1 (Input/output error)",
        "close",
    };
    // Each search starts where the last line was found, so the lines must appear in this order.
    // Other lines may come between them.
    std::size_t from = 0;
    for (const char* line : expectedLines) {
        const std::size_t at = trace.find(line, from);
        ASSERT_NE(at, std::string::npos) << "missing, in order: " << line << "\n" << trace;
        from = at;
    }
    EXPECT_NE(trace.find(" ms "), std::string::npos) << "every record is time-stamped";
}

TEST(TracingSerialLink, OpenLineSaysHowThePortWasTaken) {
    struct Case {
        const char* name;
        OpenStatus status;
        std::optional<int> keptSpeed;
        const char* expected;
    };
    const Case cases[] = {
        {"took it all", OpenStatus::Ok, std::nullopt, "open /dev/ttyGS0 at 115200 baud: ok\n"},
        {"kept its own speed", OpenStatus::Ok, 9600,
         "open /dev/ttyGS0 at 115200 baud: ok; the port runs at its own speed of 9600 baud: its "
         "driver does not change the speed, so 115200 baud was not set\n"},
        {"refused", OpenStatus::CannotSetState, std::nullopt,
         "open /dev/ttyGS0 at 115200 baud: cannot set line state (Input/output error)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSerialLink fake;
        fake.openResult = c.status;
        // keptSpeed has the fake report that the port kept its own speed, and ownSpeed() must hand
        // that value on unchanged.
        fake.keptSpeed = c.keptSpeed;
        fake.errorText = "Input/output error";
        CapturedFile file;
        {
            TracingSerialLink tracing(fake, file.get());
            EXPECT_EQ(tracing.open("/dev/ttyGS0", 115200), c.status);
            EXPECT_EQ(tracing.ownSpeed(), c.keptSpeed);
        }
        const std::string trace = file.text();
        EXPECT_NE(trace.find(c.expected), std::string::npos) << trace;
    }
}

TEST(TracingSerialLink, NamesAFrameThatEndsWrongOrIsCutShort) {
    FakeSerialLink fake;
    Bytes wrongEnd = test::frames::frame({5});
    // The last byte of a frame with one data byte is replaced by 0x7F, so its end byte is not ETX.
    wrongEnd.back() = 0x7F;
    fake.arrive(wrongEnd);
    fake.arrive(test::frames::frame({1, 2, 3, 4, 5, 6}));
    CapturedFile file;
    {
        TracingSerialLink tracing(fake, file.get());
        tracing.setTimeouts(100, 0);
        std::uint8_t buffer[32] = {};
        tracing.readBlock(buffer, wrongEnd.size());
        // The next frame has six data bytes, so it is 6 + 9 = 15 bytes long. Reading only 8 of
        // them gives the line "cut short: 8 of 15 bytes".
        tracing.readBlock(buffer, 8);  // only the start of the next frame
    }
    const std::string trace = file.text();
    EXPECT_NE(trace.find("end byte 0x7F NOT ETX"), std::string::npos) << trace;
    EXPECT_NE(trace.find("cut short: 8 of 15 bytes"), std::string::npos) << trace;
}

}  // namespace
}  // namespace vx20
