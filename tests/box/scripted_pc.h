#pragma once
// Small scripted PCs for the box emulator's tests: they sit behind the fake link's onWrite
// hook, answer what the box writes at once, and keep what they received. They follow the
// PC's side of the exchange, not its code.

#include <cstdint>
#include <vector>

#include "box/box_frame.h"
#include "box/box_image.h"
#include "support/fake_serial_link.h"

namespace vx20::box::test {

using vx20::test::FakeSerialLink;

// The data packets of each partition of `image`, in order.
inline std::vector<int> dataCounts(const BoxImage& image) {
    std::vector<int> counts;
    for (const auto& part : image.partitions) {
        counts.push_back(static_cast<int>(part.dataFrameCount()));
    }
    return counts;
}

// The PC of a download. It lets the first ETB of the announcement pass unanswered, answers
// ETB with ACK (and ENQ for the header once the box has been answered), asks for each data
// packet with ENQ and for a bad one again with NAK.
struct DownloadPc {
    std::vector<int> expected;      // data packets per partition, in order
    int ignoredEtbs = 1;            // announcement ETBs that get no answer
    std::vector<Bytes> stored{5};   // header + accepted frames per partition
    std::vector<Bytes> writesSeen;  // every write of the box
    int etbsSeen = 0;
    int naksSent = 0;
    int partition = -1;  // -1: announcement
    int remaining = 0;

    void attach(FakeSerialLink& link) {
        link.onWrite = [this](FakeSerialLink& l, const Bytes& bytes) { onWrite(l, bytes); };
    }

    void onWrite(FakeSerialLink& link, const Bytes& bytes) {
        writesSeen.push_back(bytes);
        if (bytes.size() == 1 && bytes[0] == etbByte) {
            if (++etbsSeen <= ignoredEtbs) {
                return;
            }
            ++partition;
            link.arrive(partition == 0 ? Bytes{ackByte} : Bytes{ackByte, enqByte});
            return;
        }
        if (bytes.size() < framingBytes || bytes[0] != stxByte || partition < 1) {
            return;  // noise, a reply without STX, or nothing a PC would take
        }
        Bytes& file = stored[static_cast<std::size_t>(partition - 1)];
        if (file.empty()) {  // the header
            file = bytes;
            remaining = expected[static_cast<std::size_t>(partition - 1)];
        } else if (frameIsSound(bytes.data(), bytes.size())) {
            file.insert(file.end(), bytes.begin(), bytes.end());
            --remaining;
        } else {
            ++naksSent;
            link.arrive(nakByte);
            return;
        }
        if (remaining > 0) {
            link.arrive(enqByte);
        }
    }
};

// The PC of an upload: sends the frames of each partition as the box asks (ENQ), steps back
// at NAK, pads every data frame to the full packet size with 0xFF as the PC does, and after
// the last packet of a partition goes on with ETB (the next partition) or its final ENQ.
struct UploadPc {
    std::vector<std::vector<Bytes>> streams;  // per partition sent: header + data frames
    std::size_t fullSize = 2069;              // data packets go out padded to this size
    std::vector<int> badOnFirstSend;          // per stream: data packet sent with a bad sum once
    std::size_t stream = 0;
    int next = 0;  // index of the next frame in the stream
    bool done = false;
    bool calling = true;  // ETB sent, ACK not yet seen; the PC starts by calling the box
    Bytes boxWrote;       // everything the box wrote, in order

    void attach(FakeSerialLink& link) {
        link.onWrite = [this](FakeSerialLink& l, const Bytes& bytes) { onWrite(l, bytes); };
    }

    void onWrite(FakeSerialLink& link, const Bytes& bytes) {
        boxWrote.insert(boxWrote.end(), bytes.begin(), bytes.end());
        if (done || bytes.empty()) {
            return;
        }
        if (calling) {
            // Between partitions the PC writes ETB before every read until one brings ACK.
            calling = bytes.back() != ackByte;
            if (calling) {
                link.arrive(etbByte);
            }
            return;
        }
        if (bytes[0] == nakByte) {
            --next;
        }
        const auto& frames = streams[stream];
        const bool lastAsked = bytes.back() == enqByte && next < static_cast<int>(frames.size());
        if (lastAsked) {
            Bytes out = frames[static_cast<std::size_t>(next)];
            if (next > 0 && out.size() < fullSize) {
                out.resize(fullSize, 0xFF);
            }
            if (next > 0 && stream < badOnFirstSend.size() && badOnFirstSend[stream] == next) {
                badOnFirstSend[stream] = -1;
                out[4] = static_cast<std::uint8_t>(out[4] + 1);
            }
            link.arrive(out);
            ++next;
        } else if (bytes[0] != enqByte && bytes[0] != nakByte) {
            // The box ended the partition early: the PC hears nothing more within its
            // time-out and goes on.
            next = 0;
            ++stream;
            done = stream == streams.size();
            calling = !done;
            link.arriveAfter(1000, {done ? enqByte : etbByte});
            return;
        }
        if (next == static_cast<int>(frames.size())) {
            next = 0;
            ++stream;
            done = stream == streams.size();
            calling = !done;
            link.arrive(done ? enqByte : etbByte);
        }
    }
};

}  // namespace vx20::box::test
