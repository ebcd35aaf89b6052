/*
 * Plays the box's side of an upload over a BoxLine. run resets the record, waits for the PC's
 * first ETB, then for each ticked partition (or the one URT stream) waits for the ETB between
 * partitions, asks for the header with ENQ and then for each data packet in turn. It ends by
 * expecting the PC's final ENQ. frame_ is the single buffer that every header and packet read
 * shares, and accepted frames are copied out of it. pending_ carries a control byte met inside a
 * partition over to the next waitNextPartition, and every failure leaves its text in
 * record_.error.
 */
#include "box/box_receiver.h"

namespace vx20::box {

namespace {
constexpr const char* urtStreamName = "URT stream";  // what the tool calls a .urt upload
constexpr int progressEvery = 64;                    // a progress line after this many packets
}  // namespace

bool ReceiveRecord::allSumsHeld() const {
    // badFrames also counts packets that came incomplete, so a short frame makes this false as
    // well as a wrong sum.
    if (urt.badFrames > 0) {
        return false;
    }
    for (const auto& part : partitions) {
        if (part.badFrames > 0) {
            return false;
        }
    }
    return true;
}

BoxReceiver::BoxReceiver(ReceiverConfig config) : config_(std::move(config)) {}

bool BoxReceiver::failOn(LineStatus status, const std::string& quietWhy) {
    // Only Quiet reaches quietWhy; callers that can never see Quiet here pass an empty text.
    return fail(status == LineStatus::Stopped  ? "stopped"
                : status == LineStatus::Failed ? "the line failed"
                                               : quietWhy);
}

// Waits for the PC's call: every ETB after the ignored ones is answered with ACK.
bool BoxReceiver::waitFirstEtb(BoxLine& line) {
    int ignored = 0;
    int waited = 0;
    for (;;) {
        std::uint8_t byte = 0;
        const LineStatus status = line.readByte(byte);
        // Time is counted in quiet ticks only: with tickMs 100 and callTimeoutMs 60000, 600 empty
        // reads end the wait, while bytes that are not ETB add nothing. A callTimeoutMs of 0 waits
        // until stopped.
        if (status == LineStatus::Quiet) {
            waited += line.tickMs();
            if (config_.callTimeoutMs > 0 && waited >= config_.callTimeoutMs) {
                return fail("the PC never called (no ETB)");
            }
            continue;
        }
        if (status != LineStatus::Byte) {
            return failOn(status, "");
        }
        if (byte != etbByte) {
            continue;
        }
        // With ignoreEtbs 2, the first two ETBs get no reply and the third is answered.
        if (ignored < config_.faults.ignoreEtbs) {
            ++ignored;
            say("box: ignoring ETB " + std::to_string(ignored));
            continue;
        }
        // fail returns false, so a refused write ends the call with false and an error.
        return line.writeByte(ackByte) || fail("the line refused a write");
    }
}

// Between partitions: ETB (answered with ACK) opens the next one, ENQ ends the transfer.
BoxReceiver::Step BoxReceiver::waitNextPartition(BoxLine& line, const char* name) {
    int waited = 0;
    for (;;) {
        std::uint8_t byte = 0;
        LineStatus status = LineStatus::Byte;
        // A byte kept when the PC moved on mid-partition is handled first, so that ETB or ENQ is
        // not lost.
        if (pending_) {
            byte = *pending_;
            pending_.reset();
        } else {
            status = line.readByte(byte);
        }
        if (status == LineStatus::Quiet) {
            waited += line.tickMs();
            // Unlike the call wait, a peerTimeoutMs of 0 gives no endless wait: the first quiet
            // tick ends it.
            if (waited >= config_.peerTimeoutMs) {
                fail(std::string("the PC fell silent before ") + (name ? name : "its final ENQ"));
                return Step::Failed;
            }
            continue;
        }
        if (status != LineStatus::Byte) {
            failOn(status, "");
            return Step::Failed;
        }
        if (byte == enqByte) {
            record_.ended = true;
            say("box: the PC's final ENQ");
            return Step::Ended;
        }
        // Any other byte is dropped and the wait goes on.
        if (byte == etbByte) {
            return line.writeByte(ackByte) ? Step::Next
                                           : (fail("the line refused a write"), Step::Failed);
        }
    }
}

bool BoxReceiver::readHeader(BoxLine& line, ReceivedPartition& target, std::size_t index,
                             const char* name) {
    std::size_t size = 0;
    std::uint8_t control = 0;
    if (!line.writeByte(enqByte)) {
        return fail("the line refused a write");
    }
    // controlEnds is false, so ETB or ENQ met before STX is skipped rather than ending the read.
    const FrameStatus status =
        line.readFrame(frame_.data(), size, config_.peerTimeoutMs, false, control);
    if (status == FrameStatus::Stopped || status == FrameStatus::Failed) {
        return failOn(status == FrameStatus::Stopped ? LineStatus::Stopped : LineStatus::Failed,
                      "");
    }
    const std::size_t countAt =
        static_cast<std::size_t>(frame_[headerOffsetByteAt]) + countByteBase;
    // The count byte must lie before the frame's last five bytes: a 20-byte frame allows countAt
    // up to 14. The check on status comes first, so frame_[size - 1] is only read for a whole
    // frame.
    if (status != FrameStatus::Frame || frame_[size - 1] != etxByte || countAt >= size - 5) {
        return fail(std::string("no valid header for ") + name);
    }
    target.received = true;
    // A URT upload takes its count from the config and ignores the header's count byte.
    target.announced = config_.urtCount >= 0
                           ? config_.urtCount
                           : announcedPackets(partitionTable[index].partition, frame_[countAt]);
    // The header frame is stored ahead of the data frames it announces.
    target.image.frames.emplace_back(frame_.begin(), frame_.begin() + static_cast<long>(size));
    say(std::string("box: ") + name + ": header, " + std::to_string(target.announced) +
        " data packets");
    return true;
}

BoxReceiver::Step BoxReceiver::receivePartition(BoxLine& line, ReceivedPartition& target,
                                                std::size_t index, const char* name) {
    if (!readHeader(line, target, index, name)) {
        return Step::Failed;
    }
    const ReceiverFaults& faults = config_.faults;
    bool nakDone = false;
    bool rejectedLast = false;
    // k only advances when a packet is accepted; a rejected packet is asked for again under the
    // same k.
    for (int k = 1; k <= target.announced;) {
        // The match is on k - 1, the last packet accepted (0: the header), so the early end comes
        // before the next ENQ.
        if (faults.endEarlyAfter.matches(index, k - 1)) {
            say(std::string("box: ") + name + ": ending early after packet " +
                std::to_string(k - 1));
            return line.writeByte(faults.earlyEndByte)
                       ? Step::Next
                       : (fail("the line refused a write"), Step::Failed);
        }
        // After a rejection, NAK and the new ENQ go out in one write.
        const std::uint8_t again[] = {nakByte, enqByte};
        const bool asked = rejectedLast ? line.write(again, sizeof again) : line.writeByte(enqByte);
        if (!asked) {
            fail("the line refused a write");
            return Step::Failed;
        }
        std::size_t size = 0;
        std::uint8_t control = 0;
        const FrameStatus status =
            line.readFrame(frame_.data(), size, config_.peerTimeoutMs, true, control);
        switch (status) {
            case FrameStatus::Stopped:
                failOn(LineStatus::Stopped, "");
                return Step::Failed;
            case FrameStatus::Failed:
                failOn(LineStatus::Failed, "");
                return Step::Failed;
            case FrameStatus::Quiet:
                fail(std::string("the PC stopped sending ") + name + " after packet " +
                     std::to_string(k - 1));
                return Step::Failed;
            case FrameStatus::Control:
                // The PC went on without sending the rejected packet again.
                pending_ = control;
                say(std::string("box: ") + name + ": the PC moved on at packet " +
                    std::to_string(k));
                // The partition counts as done, and complete() will later show it short.
                return Step::Next;
            case FrameStatus::Incomplete:
            case FrameStatus::Frame:
                break;
        }
        // An incomplete frame is never sound, so it is always rejected and counted bad.
        const bool sound = status == FrameStatus::Frame && frameIsSound(frame_.data(), size);
        // nakDone is local to this call, so the forced NAK fires at most once per partition.
        const bool forcedNak = !nakDone && faults.nakOnce.matches(index, k);
        if (sound && !forcedNak) {
            target.image.frames.emplace_back(frame_.begin(),
                                             frame_.begin() + static_cast<long>(size));
            rejectedLast = false;
            // No progress line at the last packet: the summary after the loop covers it.
            if (k % progressEvery == 0 && k < target.announced) {
                say(std::string("box: ") + name + ": " + std::to_string(k) + " of " +
                    std::to_string(target.announced) + " packets received");
            }
            ++k;
            continue;
        }
        nakDone = nakDone || forcedNak;
        ++target.rejected;
        // A sound packet rejected on purpose counts in rejected but not in badFrames.
        target.badFrames += sound ? 0 : 1;
        rejectedLast = true;
        say(std::string("box: ") + name + ": packet " + std::to_string(k) +
            (sound ? " rejected on purpose" : " bad, rejected"));
    }
    say(std::string("box: ") + name + ": " + std::to_string(target.image.dataFrameCount()) +
        " of " + std::to_string(target.announced) + " packets received");
    return Step::Next;
}

ReceiveRecord BoxReceiver::run(SerialLink& link, const std::atomic<bool>* stop) {
    // Resetting here lets one receiver play several uploads.
    record_ = ReceiveRecord{};
    pending_.reset();
    BoxLine line(link, config_.line, stop);
    if (config_.faults.silent) {
        say("box: staying silent");
        // The box drops everything until the PC has been quiet for peerTimeoutMs, and the record
        // always carries an error.
        const LineStatus status = line.waitQuiet(config_.peerTimeoutMs);
        fail(status == LineStatus::Quiet ? "silent on purpose" : "stopped while silent");
        return record_;
    }
    say("box: waiting for the PC's ETB");
    if (!waitFirstEtb(line)) {
        return record_;
    }
    bool first = true;
    const bool urt = config_.urtCount >= 0;
    // A URT upload makes one pass with p 0, which is also the index fault matches see.
    for (std::size_t p = 0; p < (urt ? 1 : partitionTable.size()); ++p) {
        if (!urt && !config_.partitions[p]) {
            continue;
        }
        const char* name = urt ? urtStreamName : partitionTable[p].labelText;
        // The first partition needs no wait: waitFirstEtb has already answered its ETB.
        if (!first) {
            const Step step = waitNextPartition(line, name);
            if (step == Step::Failed) {
                return record_;
            }
            if (step == Step::Ended) {
                fail(std::string("the PC ended before ") + name);
                return record_;
            }
        }
        first = false;
        ReceivedPartition& target = urt ? record_.urt : record_.partitions[p];
        if (receivePartition(line, target, p, name) == Step::Failed) {
            return record_;
        }
    }
    // Passing no name makes a silence report read as missing the final ENQ; an ETB here means the
    // PC had another partition.
    const Step last = waitNextPartition(line, nullptr);
    if (last == Step::Next) {
        fail("the PC sent more partitions than expected");
    } else if (last == Step::Ended) {
        // Partitions that are not ticked are left out; an early end or the PC moving on leaves a
        // ticked one short and the transfer not completed.
        bool whole = urt ? record_.urt.complete() : true;
        for (std::size_t p = 0; !urt && p < partitionTable.size(); ++p) {
            whole = whole && (!config_.partitions[p] || record_.partitions[p].complete());
        }
        record_.completed = whole;
        if (!whole) {
            record_.error = "some partition is incomplete";
        }
    }
    return record_;
}

}  // namespace vx20::box
