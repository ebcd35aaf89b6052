/*
 * Plays the box's side of a download. Single bytes the PC writes through the fake link reach
 * onWrite, which drives the script. The first ACK answers the announcement and schedules ETB for
 * partition 0. Each later ACK switches to the next partition. ENQ sends the partition's next
 * reply, and NAK resends the last one, spoilt while its corrupt count lasts. Once the last reply
 * goes out intact, ETB for the next partition follows after nextReadyDelayMs.
 */
#include "support/scripted_download_box.h"

#include "format/frame.h"

namespace vx20::test {

ScriptedDownloadBox::PartitionScript ScriptedDownloadBox::partition(std::uint8_t countByte,
                                                                    int dataPackets,
                                                                    std::size_t packetLength,
                                                                    std::uint32_t seedBase,
                                                                    std::uint8_t offsetByte) {
    PartitionScript script;
    // Reply 0 answers the header request; data packets follow as replies 1..dataPackets.
    script.replies.push_back({frames::header(offsetByte, countByte), 0});
    for (int i = 1; i <= dataPackets; ++i) {
        script.replies.push_back(
            {frames::dataPacket(seedBase + static_cast<std::uint32_t>(i), packetLength), 0});
    }
    return script;
}

ScriptedDownloadBox::ScriptedDownloadBox(FakeSerialLink& link) : link_(link) {
    // The link calls back into this object, so the box must stay alive while the link is written.
    link_.onWrite = [this](FakeSerialLink&, const Bytes& written) { onWrite(written); };
}

void ScriptedDownloadBox::announce() {
    link_.arrive(Bytes{vx20::ETB, vx20::ETB});
}

void ScriptedDownloadBox::serveFrom(int index) {
    // Starts the partition's script from its first reply with fresh counters.
    current = index;
    requests = 0;
    next_ = 0;
    lastServed_ = -1;
}

void ScriptedDownloadBox::sendReady(int partitionIndex, std::int64_t delayMs) {
    // No ETB goes out for an index past the script or for a partition marked silent.
    if (partitionIndex < static_cast<int>(partitions.size()) &&
        partitions[static_cast<std::size_t>(partitionIndex)].sendsReady) {
        link_.arriveAfter(delayMs, Bytes{vx20::ETB});
    }
}

void ScriptedDownloadBox::serve(Reply& reply, bool last) {
    // A spoilt send never triggers the next ETB, even for the last reply: ETB only follows an
    // intact send.
    if (reply.corruptTimes > 0) {
        --reply.corruptTimes;
        link_.arrive(reply.spoilt.empty() ? frames::withBadSum(reply.bytes) : reply.spoilt);
        return;
    }
    // Empty bytes mean silence, yet a silent last reply still schedules the next ETB.
    if (!reply.bytes.empty()) {
        link_.arrive(reply.bytes);
    }
    // The last reply has gone out as it is: the box gets ready for the next partition.
    if (last) {
        sendReady(current + 1, nextReadyDelayMs);
    }
}

void ScriptedDownloadBox::onWrite(const Bytes& written) {
    if (written.size() != 1) {
        return;
    }
    const std::uint8_t byte = written[0];
    if (byte == vx20::ACK) {
        // The first ACK answers the announcement; ACK n (n >= 2) answers partition n - 2's ETB,
        // e.g. the second ACK calls serveFrom(0).
        ++acks;
        if (acks == 1) {
            sendReady(0, readyDelayMs);  // the announcement was answered
        } else {
            serveFrom(acks - 2);
        }
        return;
    }
    if (current < 0 || current >= static_cast<int>(partitions.size())) {
        return;
    }
    auto& replies = partitions[static_cast<std::size_t>(current)].replies;
    const int count = static_cast<int>(replies.size());
    if (byte == vx20::ENQ || byte == vx20::NAK) {
        ++requests;
    }
    if (byte == vx20::ENQ) {
        ++enqs;
        // An ENQ past the last reply gets no answer.
        if (next_ < count) {
            lastServed_ = next_++;
            serve(replies[static_cast<std::size_t>(lastServed_)], lastServed_ == count - 1);
        }
    } else if (byte == vx20::NAK) {
        ++naks;
        // A NAK before any ENQ was served gets no answer.
        if (lastServed_ >= 0) {
            serve(replies[static_cast<std::size_t>(lastServed_)], lastServed_ == count - 1);
        }
    }
}

}  // namespace vx20::test
