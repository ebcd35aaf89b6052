#pragma once
// Line faults for the end-to-end fault matrix. `FaultyBoxLink` sits between the box
// emulator and its end of the pseudo-terminal and strikes at a chosen write of the box: it
// pulls the cable (closes the master side), stalls the box (it stops talking until the test
// ends), swallows the write, turns it into garbage, or puts noise before it.
// `SpoilingLink` sits on the PC's side and spoils the sum of full data packets, in either
// direction, a number of times in a row before letting one through: a bad line that the
// receiving side must reject and ask for again.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "format/frame.h"
#include "port/serial_link.h"

namespace vx20::e2e {

// What the box has written so far, for deciding where a fault strikes.
struct BoxWrites {
    int frames = 0;  // writes that began with STX
    int acks = 0;    // single ACK bytes
    int enqs = 0;    // single ENQ bytes
    int etbs = 0;    // single ETB bytes
};

enum class FaultAction {
    None,
    Cut,     // the master side is closed: the PC's port sees a hang-up
    Stall,   // the box falls silent for good; the write never happens
    Drop,    // the write is swallowed, once
    Garble,  // the write goes out as bytes that hold no STX, once
    Noise,   // `noiseBytes` of noise go out before every matching write
};

struct BoxFault {
    FaultAction action = FaultAction::None;
    // True for the write the fault strikes at, given what was written before it and the
    // first byte of this write.
    std::function<bool(const BoxWrites&, std::uint8_t first)> at;
    std::size_t partialBytes = 0;  // Cut: this many bytes of the write still go out first
    std::size_t noiseBytes = 0;    // Noise: bytes before each matching write
};

class FaultyBoxLink final : public SerialLink {
  public:
    FaultyBoxLink(SerialLink& inner, BoxFault fault, const std::atomic<bool>* stop)
        : inner_(inner), fault_(std::move(fault)), stop_(stop) {}

    // Set once the fault has struck (for a stall: once the box is stalled), after `struckAt`.
    std::atomic<bool> struck{false};
    std::chrono::steady_clock::time_point struckAt{};

    OpenStatus open(const std::string& portName, int baudRate) override {
        return inner_.open(portName, baudRate);
    }
    void setTimeouts(int readTotalMs, int writeTotalMs) override {
        inner_.setTimeouts(readTotalMs, writeTotalMs);
    }
    ReadResult readByte(std::uint8_t& byte) override {
        return cut_ ? ReadResult{0, true} : inner_.readByte(byte);
    }
    ReadResult readBlock(std::uint8_t* buffer, std::size_t size) override {
        return cut_ ? ReadResult{0, true} : inner_.readBlock(buffer, size);
    }
    std::size_t writeByte(std::uint8_t byte) override { return writeBlock(&byte, 1); }
    std::size_t writeBlock(const std::uint8_t* data, std::size_t size) override {
        if (cut_ || size == 0) {
            return 0;
        }
        const bool strikes = fault_.action != FaultAction::None &&
                             (fault_.action == FaultAction::Noise || !struck.load()) &&
                             fault_.at(counts_, data[0]);
        count(data, size);
        if (!strikes) {
            return inner_.writeBlock(data, size);
        }
        switch (fault_.action) {
            case FaultAction::Cut:
                if (fault_.partialBytes > 0) {
                    inner_.writeBlock(data, std::min(size, fault_.partialBytes));
                    // Let the PC's read take the part before the line goes.
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
                inner_.close();
                cut_ = true;
                strike();
                return 0;
            case FaultAction::Stall:
                strike();
                while (stop_ == nullptr || !stop_->load()) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                return 0;
            case FaultAction::Drop:
                strike();
                return size;
            case FaultAction::Garble: {
                strike();
                std::vector<std::uint8_t> garbage(size, 0x5A);  // holds no STX
                return inner_.writeBlock(garbage.data(), garbage.size());
            }
            case FaultAction::Noise: {
                strike();
                static constexpr std::uint8_t noise[] = {0x00, 0xFF, 0x55, 0xAA, 0x7E, 0x31};
                std::vector<std::uint8_t> bytes(fault_.noiseBytes);
                for (std::size_t i = 0; i < bytes.size(); ++i) {
                    bytes[i] = noise[i % sizeof noise];
                }
                inner_.writeBlock(bytes.data(), bytes.size());
                return inner_.writeBlock(data, size);
            }
            case FaultAction::None:
                break;
        }
        return inner_.writeBlock(data, size);
    }
    void close() override { inner_.close(); }
    std::string lastErrorText() const override { return inner_.lastErrorText(); }

  private:
    void strike() {
        if (!struck.load()) {
            struckAt = std::chrono::steady_clock::now();
            struck.store(true);
        }
    }
    void count(const std::uint8_t* data, std::size_t size) {
        if (data[0] == STX) {
            ++counts_.frames;
        } else if (size == 1) {
            counts_.acks += data[0] == ACK ? 1 : 0;
            counts_.enqs += data[0] == ENQ ? 1 : 0;
            counts_.etbs += data[0] == ETB ? 1 : 0;
        }
    }

    SerialLink& inner_;
    BoxFault fault_;
    const std::atomic<bool>* stop_;
    BoxWrites counts_;
    bool cut_ = false;
};

// The PC's port on a line that spoils every full data packet `rejections` times in a row,
// then lets it through: packets written by the PC (an upload) and packets read by it (a
// download) alike. A spoiled packet has its sum's last byte changed.
class SpoilingLink final : public SerialLink {
  public:
    SpoilingLink(SerialLink& inner, int rejections) : inner_(inner), rejections_(rejections) {}

    int spoiled = 0;  // packets spoiled so far

    OpenStatus open(const std::string& portName, int baudRate) override {
        return inner_.open(portName, baudRate);
    }
    void setTimeouts(int readTotalMs, int writeTotalMs) override {
        inner_.setTimeouts(readTotalMs, writeTotalMs);
    }
    ReadResult readByte(std::uint8_t& byte) override { return inner_.readByte(byte); }
    ReadResult readBlock(std::uint8_t* buffer, std::size_t size) override {
        const ReadResult result = inner_.readBlock(buffer, size);
        if (result.count == fullPacketSize && buffer[0] == STX && spoilThisOne()) {
            buffer[fullPacketSize - 2] ^= 0x01;
        }
        return result;
    }
    std::size_t writeByte(std::uint8_t byte) override { return inner_.writeByte(byte); }
    std::size_t writeBlock(const std::uint8_t* data, std::size_t size) override {
        if (size == fullPacketSize && data[0] == STX && spoilThisOne()) {
            std::vector<std::uint8_t> copy(data, data + size);
            copy[fullPacketSize - 2] ^= 0x01;
            return inner_.writeBlock(copy.data(), size);
        }
        return inner_.writeBlock(data, size);
    }
    void close() override { inner_.close(); }
    std::string lastErrorText() const override { return inner_.lastErrorText(); }

  private:
    bool spoilThisOne() {
        if (run_ < rejections_) {
            ++run_;
            ++spoiled;
            return true;
        }
        run_ = 0;
        return false;
    }

    SerialLink& inner_;
    int rejections_;
    int run_ = 0;  // spoiled in a row so far
};

}  // namespace vx20::e2e
