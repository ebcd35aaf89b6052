// The interruptible link: reads keep their total time-out and their bytes, a cancel
// request ends even a read without limit within one slice, and a front end's pump runs
// between the slices.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "format/frame.h"
#include "port/interruptible_link.h"
#include "support/fake_serial_link.h"
#include "support/frame_builder.h"
#include "support/recording_window.h"

namespace vx20 {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A silent line in real time: each read sleeps for its time-out and brings nothing.
class SilentLink final : public SerialLink {
  public:
    OpenStatus open(const std::string&, int) override { return OpenStatus::Ok; }
    void setTimeouts(int readTotalMs, int) override { readMs_ = readTotalMs; }
    ReadResult readByte(std::uint8_t& byte) override { return readBlock(&byte, 1); }
    ReadResult readBlock(std::uint8_t*, std::size_t) override {
        ++reads;
        longestReadMs = std::max(longestReadMs, readMs_);
        std::this_thread::sleep_for(milliseconds(readMs_));
        return {};
    }
    std::size_t writeByte(std::uint8_t) override { return 1; }
    std::size_t writeBlock(const std::uint8_t*, std::size_t size) override { return size; }
    void close() override {}
    int reads = 0;
    int longestReadMs = 0;

  private:
    int readMs_ = 0;
};

// A port whose driver answers every read at once with nothing, as some do for an adapter
// that was pulled out.
class ImpatientLink final : public SerialLink {
  public:
    OpenStatus open(const std::string&, int) override { return OpenStatus::Ok; }
    void setTimeouts(int, int) override {}
    ReadResult readByte(std::uint8_t& byte) override { return readBlock(&byte, 1); }
    ReadResult readBlock(std::uint8_t*, std::size_t) override {
        ++reads;
        return {};
    }
    std::size_t writeByte(std::uint8_t) override { return 1; }
    std::size_t writeBlock(const std::uint8_t*, std::size_t size) override { return size; }
    void close() override {}
    long reads = 0;
};

long long elapsedMs(Clock::time_point since) {
    return std::chrono::duration_cast<milliseconds>(Clock::now() - since).count();
}

TEST(InterruptibleLink, KeepsTheTotalTimeOutOfASilentRead) {
    SilentLink silent;
    std::atomic<int> cancel{0};
    InterruptibleLink link(silent, cancel);
    link.setTimeouts(350, 0);
    std::uint8_t byte = 0;
    const auto start = Clock::now();
    const ReadResult result = link.readByte(byte);
    const long long took = elapsedMs(start);
    EXPECT_EQ(result.count, 0u);
    EXPECT_FALSE(result.failed);
    EXPECT_GE(took, 340);
    EXPECT_LT(took, 1000);
    EXPECT_GE(silent.reads, 4) << "cut into slices";
    EXPECT_LE(silent.longestReadMs, 100);
}

TEST(InterruptibleLink, CancelEndsAReadWithoutLimitWithinASlice) {
    SilentLink silent;
    std::atomic<int> cancel{0};
    InterruptibleLink link(silent, cancel);
    link.setTimeouts(0, 0);  // wait without limit
    std::thread canceller([&] {
        std::this_thread::sleep_for(milliseconds(150));
        cancel.store(1);
    });
    std::uint8_t buffer[16];
    const auto start = Clock::now();
    const ReadResult result = link.readBlock(buffer, sizeof buffer);
    const long long took = elapsedMs(start);
    canceller.join();
    EXPECT_EQ(result.count, 0u);
    EXPECT_FALSE(result.failed);
    EXPECT_GE(took, 140);
    EXPECT_LT(took, 400);
}

TEST(InterruptibleLink, PassesBytesAndFailuresThroughUnchanged) {
    vx20::test::FakeSerialLink fake;
    std::atomic<int> cancel{0};
    InterruptibleLink link(fake, cancel);
    const test::frames::Bytes frame = test::frames::dataPacket(3);
    fake.arrive(frame);
    link.setTimeouts(1000, 1000);
    test::frames::Bytes got(frame.size());
    const ReadResult whole = link.readBlock(got.data(), got.size());
    EXPECT_EQ(whole.count, frame.size());
    EXPECT_EQ(got, frame);
    ASSERT_FALSE(fake.timeouts().empty());
    EXPECT_EQ(fake.timeouts().back().writeMs, 1000) << "the write time-out is handed on";

    fake.failReadsAfter(0);
    std::uint8_t byte = 0;
    const ReadResult failed = link.readByte(byte);
    EXPECT_TRUE(failed.failed);

    cancel.store(1);
    const std::size_t readsBefore = fake.reads().size();
    EXPECT_EQ(link.readByte(byte).count, 0u);
    EXPECT_EQ(fake.reads().size(), readsBefore) << "a cancelled transfer reads no more";
    EXPECT_EQ(link.writeByte(ENQ), 1u) << "writes are never held back";
}

TEST(InterruptibleLink, PumpRunsBetweenItsSlicesAndItsCancelEndsTheRead) {
    SilentLink silent;
    std::atomic<int> cancel{0};
    InterruptibleLink link(silent, cancel);
    test::CountingPump pump;
    pump.onPump = [&cancel](int call) {
        if (call == 5) {
            cancel.store(1);  // the user pressed Cancel
        }
    };
    link.setIdlePump(&pump, 20);
    link.setTimeouts(0, 0);
    std::uint8_t byte = 0;
    const auto start = Clock::now();
    const ReadResult result = link.readByte(byte);
    const long long took = elapsedMs(start);
    EXPECT_EQ(result.count, 0u);
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(pump.calls, 5);
    EXPECT_EQ(silent.reads, 5) << "no read after the pump asked to cancel";
    EXPECT_LE(silent.longestReadMs, 20);
    EXPECT_LT(took, 400);

    // Detached: the plain slice again, and no call.
    link.setIdlePump(nullptr, 20);
    cancel.store(0);
    pump.calls = 0;
    link.setTimeouts(250, 0);
    EXPECT_EQ(link.readByte(byte).count, 0u);
    EXPECT_EQ(pump.calls, 0);
    EXPECT_EQ(silent.longestReadMs, 100);
}

// A busy loop would ask such a port millions of times in two seconds; each slice is
// waited out instead, with or without a front end's pump.
TEST(InterruptibleLink, APortThatAnswersAtOnceWithNothingIsNoBusyLoop) {
    const struct {
        const char* name;
        int pumpSliceMs;  // 0: no pump, the plain 100 ms slice
        long mostReads;
    } cases[] = {
        // Two reads of 1 s, each in slices and a few short ones at its end.
        {"plain slices", 0, 2 * (1000 / 100 + 5)},
        {"pumped 20 ms slices", 20, 2 * (1000 / 20 + 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImpatientLink impatient;
        std::atomic<int> cancel{0};
        InterruptibleLink link(impatient, cancel);
        test::CountingPump pump;
        link.setIdlePump(c.pumpSliceMs > 0 ? &pump : nullptr, c.pumpSliceMs);
        link.setTimeouts(1000, 0);
        std::uint8_t buffer[4];
        const auto start = Clock::now();
        EXPECT_EQ(link.readBlock(buffer, sizeof buffer).count, 0u);
        EXPECT_EQ(link.readBlock(buffer, sizeof buffer).count, 0u);
        const long long took = elapsedMs(start);
        EXPECT_GE(took, 1990) << "the read time-out still holds";
        EXPECT_LT(took, 3000);
        EXPECT_LE(impatient.reads, c.mostReads);
        EXPECT_LE(pump.calls, c.mostReads);
    }
}

}  // namespace
}  // namespace vx20
