#pragma once
// What every fuzz target shares: a transfer context on the fake serial line with a window,
// a pump and a progress that do nothing, a reader that takes the fuzzer's bytes from the front, and
// a check that stops the run with a message when an expectation of ours is broken.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "port/priorities.h"
#include "protocol/partition_progress.h"
#include "support/fake_serial_link.h"
#include "transfer/transfer_context.h"

namespace vx20::fuzz {

// A status window that shows nothing; it only remembers whether a message came.
class QuietWindow final : public TransferWindow {
  public:
    int messages = 0;
    void setStatusLine(const char*) override {}
    void setInfoLine(const char*) override {}
    void setTitle(const char*) override {}
    void repaint() override {}
    void writePartitionLabels() override {}
    void showControl(int, bool) override {}
    void resizeControl(int, int, int) override {}
    void setBarColour(int, Rgb) override {}
    void setBarRange(int, std::int32_t, std::int32_t) override {}
    void setBarPosition(int, std::int32_t) override {}
    void stepBar(int, std::int32_t) override {}
    bool isOptionTicked(int) override { return true; }
    void showMessage(const char*, const char*, MessageIcon, MessageOwner) override { ++messages; }
    void pauseForAnimation(int) override {}
};

// Progress that goes nowhere.
class QuietProgress final : public PartitionProgress {
  public:
    void announced(std::int32_t) override {}
    void packetThrough() override {}
    void lostSoFar(std::uint16_t) override {}
    void endedEarly(std::int32_t) override {}
};

// One transfer's surroundings, fresh for every input.
struct FuzzContext {
    test::FakeSerialLink link;
    QuietWindow window;
    NullMessagePump pump;
    NoPriorities priorities;
    Settings settings;
    TransferState state;
    TransferContext context{link, window, pump, priorities, settings, state};
    PacketLine line = context.packetLine();
    QuietProgress progress;
};

// Takes the fuzzer's bytes from the front; past the end every value reads as 0.
class InputReader {
  public:
    InputReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    std::size_t left() const { return size_ - at_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::uint16_t u16() {
        const std::uint16_t high = byte();
        return static_cast<std::uint16_t>((high << 8) | byte());
    }
    // Up to `count` bytes: a pointer into the input and how many there were.
    const std::uint8_t* bytes(std::size_t count, std::size_t& got) {
        got = count < left() ? count : left();
        const std::uint8_t* start = data_ + at_;
        at_ += got;
        return start;
    }
    const std::uint8_t* rest(std::size_t& got) { return bytes(left(), got); }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// Stops the run when `holds` is false: the fuzzer keeps the input as a crash.
inline void expect(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "expectation broken: %s\n", what);
        std::abort();
    }
}

inline Partition partitionFrom(std::uint8_t byte) {
    return static_cast<Partition>(byte % partitionCount);
}

}  // namespace vx20::fuzz
