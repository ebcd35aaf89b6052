#include "box/box_sender.h"

#include <algorithm>

namespace vx20::box {

namespace {

// Line noise before a header: none of these is STX or a control byte.
constexpr std::uint8_t noiseBytes[] = {0x00, 0xFF, 0x55, 0xAA, 0x7E};
constexpr std::uint8_t notStx = 0x00;  // first byte of a reply that is not a frame
constexpr int progressEvery = 64;      // a progress line after this many packets

const char* nameOf(std::size_t partition) {
    return partitionTable[partition].labelText;
}

}  // namespace

BoxSender::BoxSender(const BoxImage& image, SenderConfig config)
    : image_(image), config_(std::move(config)) {}

bool BoxSender::sendFrame(BoxLine& line, const Bytes& frame, bool wrongSum) {
    const std::uint8_t* bytes = frame.data();
    if (wrongSum) {
        std::copy(frame.begin(), frame.end(), scratch_.begin());
        scratch_[frame.size() - 2] = static_cast<std::uint8_t>(scratch_[frame.size() - 2] + 1);
        bytes = scratch_.data();
    }
    return line.write(bytes, frame.size()) || fail("the line refused a write");
}

// Writes ETB once per tick until a tick brings ACK. A NAK on the way asks once more for the
// frame sent last (the PC rejected the last packet of the partition before).
bool BoxSender::etbUntilAck(BoxLine& line, int timeoutMs, const Bytes* lastFrame,
                            std::size_t partition) {
    int waited = 0;
    for (;;) {
        if (!line.writeByte(etbByte)) {
            return fail("the line refused a write");
        }
        std::uint8_t byte = 0;
        switch (line.readByte(byte)) {
            case LineStatus::Stopped:
                return fail("stopped");
            case LineStatus::Failed:
                return fail("the line failed");
            case LineStatus::Quiet:
                waited += line.tickMs();
                if (timeoutMs > 0 && waited >= timeoutMs) {
                    return fail("no ACK to ETB");
                }
                break;
            case LineStatus::Byte:
                if (byte == ackByte) {
                    return true;
                }
                if (byte == nakByte && lastFrame != nullptr) {
                    ++record_.naks;
                    ++record_.resent[partition];
                    if (!sendFrame(line, *lastFrame, false)) {
                        return false;
                    }
                }
                break;
        }
    }
}

SendRecord BoxSender::run(SerialLink& link, const std::atomic<bool>* stop) {
    record_ = SendRecord{};
    lastFrame_ = nullptr;
    BoxLine line(link, config_.line, stop);
    say("box: announcing with ETB");
    if (!etbUntilAck(line, config_.announceTimeoutMs, nullptr, 0)) {
        return record_;
    }
    say("box: the PC answered");
    for (std::size_t p = 0; p < partitionTable.size(); ++p) {
        if (!etbUntilAck(line, config_.peerTimeoutMs, lastFrame_, lastPartition_)) {
            return record_;
        }
        lastPartition_ = p;
        const Step step = sendPartition(line, p);
        if (step == Step::Failed) {
            return record_;
        }
        if (step == Step::EndTransfer) {
            // Keep the line up while the PC reads the reply: closing it at once could
            // throw the unread bytes away.
            line.waitQuiet(config_.lingerMs);
            break;
        }
        // Before the next ETB, give the PC time to reject the last packet: an ETB sent right
        // behind it would be read as the start of the packet sent again.
        // A short last packet keeps the PC's read waiting for its whole time-out: an ETB
        // arriving in that time would spoil the packet's end byte.
        const bool last = p + 1 == partitionTable.size();
        const auto& frames = image_.partitions[p].frames;
        const bool shortLast =
            lastFrame_ != nullptr && frames.size() > 1 && lastFrame_->size() < frames[1].size();
        const int quietMs = last        ? config_.lingerMs
                            : shortLast ? config_.shortSettleMs
                                        : config_.settleMs;
        for (;;) {
            std::uint8_t byte = 0;
            int quiet = 0;
            LineStatus status = LineStatus::Quiet;
            while (quiet < quietMs && (status = line.readByte(byte)) == LineStatus::Quiet) {
                quiet += line.tickMs();
            }
            // After the last partition a PC that closes its port has simply finished.
            if (last && status == LineStatus::Failed) {
                break;
            }
            if (status == LineStatus::Stopped || status == LineStatus::Failed) {
                fail(status == LineStatus::Stopped ? "stopped" : "the line failed");
                return record_;
            }
            if (quiet >= quietMs) {
                break;
            }
            if (byte == nakByte && lastFrame_ != nullptr) {
                ++record_.naks;
                ++record_.resent[p];
                if (!sendFrame(line, *lastFrame_, false)) {
                    return record_;
                }
            }
        }
    }
    record_.completed = true;
    say("box: transfer done");
    return record_;
}

BoxSender::Step BoxSender::sendPartition(BoxLine& line, std::size_t p) {
    const auto& frames = image_.partitions[p].frames;
    if (frames.empty()) {
        fail(std::string("the image has no ") + nameOf(p));
        return Step::Failed;
    }
    const int count = static_cast<int>(frames.size() - 1);
    const SenderFaults& faults = config_.faults;
    int sent = -1;  // -1: nothing yet; 0: the header; k: data packet k
    lastFrame_ = nullptr;
    say(std::string("box: ") + nameOf(p) + ": " + std::to_string(count) + " data packets");
    while (sent < count) {
        std::uint8_t byte = 0;
        int waited = 0;
        for (;;) {
            const LineStatus status = line.readByte(byte);
            if (status == LineStatus::Stopped || status == LineStatus::Failed) {
                fail(status == LineStatus::Stopped ? "stopped" : "the line failed");
                return Step::Failed;
            }
            if (status == LineStatus::Byte && (byte == enqByte || byte == nakByte)) {
                break;
            }
            if (status == LineStatus::Quiet && (waited += line.tickMs()) >= config_.peerTimeoutMs) {
                fail(std::string("the PC stopped asking in ") + nameOf(p) + " after packet " +
                     std::to_string(std::max(sent, 0)));
                return Step::Failed;
            }
        }
        if (byte == nakByte && sent >= 0) {
            ++record_.naks;
            ++record_.resent[p];
            say(std::string("box: ") + nameOf(p) + ": NAK, packet " + std::to_string(sent) +
                " again");
            if (!sendFrame(line, *lastFrame_, false)) {
                return Step::Failed;
            }
            continue;
        }
        const int next = sent + 1;  // an ENQ, or a request for the header in any form
        if (faults.noStx.matches(p, next) && next > 0) {
            const Bytes& frame = frames[static_cast<std::size_t>(next)];
            std::copy(frame.begin(), frame.end(), scratch_.begin());
            scratch_[0] = notStx;
            say(std::string("box: ") + nameOf(p) + ": reply without STX for packet " +
                std::to_string(next));
            return line.write(scratch_.data(), frame.size()) ? Step::EndTransfer : Step::Failed;
        }
        if (next == 0 && faults.noiseBeforeHeader > 0) {
            for (std::size_t i = 0; i < faults.noiseBeforeHeader; ++i) {
                if (!line.writeByte(noiseBytes[i % sizeof noiseBytes])) {
                    fail("the line refused a write");
                    return Step::Failed;
                }
            }
        }
        const Bytes& frame = frames[static_cast<std::size_t>(next)];
        if (!sendFrame(line, frame, next > 0 && faults.badSum.matches(p, next))) {
            return Step::Failed;
        }
        sent = next;
        lastFrame_ = &frame;
        record_.delivered[p] = sent;
        if (sent > 0 && sent % progressEvery == 0 && sent < count) {
            say(std::string("box: ") + nameOf(p) + ": " + std::to_string(sent) + " of " +
                std::to_string(count) + " packets sent");
        }
        if (faults.silentAfter.matches(p, sent)) {
            say(std::string("box: ") + nameOf(p) + ": falling silent after packet " +
                std::to_string(sent));
            lastFrame_ = nullptr;
            const LineStatus status = line.waitQuiet(config_.silenceMs);
            if (status == LineStatus::Stopped || status == LineStatus::Failed) {
                fail(status == LineStatus::Stopped ? "stopped" : "the line failed");
                return Step::Failed;
            }
            return Step::Next;
        }
    }
    say(std::string("box: ") + nameOf(p) + ": " + std::to_string(count) + " of " +
        std::to_string(count) + " packets sent");
    return Step::Next;
}

}  // namespace vx20::box
