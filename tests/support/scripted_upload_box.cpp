/*
 * Plays the box's side of an upload by answering every write the PC makes on the fake link. An ETB
 * is answered from answerToEtb or with ACK ENQ, and any answer holding ACK starts a new partition.
 * Other writes, apart from a lone ENQ, are frames: each frame is recorded and answered from
 * answerAfterFrame, or else with ENQ until the partition's quota of data packets is in.
 */
#include "support/scripted_upload_box.h"

#include <algorithm>

#include "format/frame.h"

namespace vx20::test {

ScriptedUploadBox::ScriptedUploadBox(FakeSerialLink& link) {
    link.onWrite = [this](FakeSerialLink& l, const Bytes& written) { onWrite(l, written); };
}

void ScriptedUploadBox::onWrite(FakeSerialLink& link, const Bytes& written) {
    if (written.size() == 1 && written[0] == vx20::ETB) {
        // The ETB count is read before it is incremented, so the first ETB is number 0.
        const auto scripted = answerToEtb.find(etbs);
        const Bytes answer =
            scripted != answerToEtb.end() ? scripted->second : Bytes{vx20::ACK, vx20::ENQ};
        ++etbs;
        // Any ACK in the answer starts a partition: partition_ goes from -1 to 0 on the first one.
        if (std::find(answer.begin(), answer.end(), vx20::ACK) != answer.end()) {
            ++partition_;
            dataAccepted_ = 0;
            headerTaken_ = false;
        }
        link.arrive(answer);
        return;
    }
    if (written.size() == 1 && written[0] == vx20::ENQ) {
        ++enqs;
        return;
    }
    // Every write other than a lone ETB or ENQ counts as a frame, numbered from 0 over the whole
    // upload.
    frames.push_back(written);
    const int number = static_cast<int>(frames.size()) - 1;
    answerFrame(link, number);
    if (afterFrame) {
        afterFrame(number);
    }
}

void ScriptedUploadBox::answerFrame(FakeSerialLink& link, int number) {
    const auto scripted = answerAfterFrame.find(number);
    // A frame is rejected only when its scripted answer starts with NAK. The first frame taken in
    // a partition is the header, and each later one counts as data.
    const bool rejected = scripted != answerAfterFrame.end() && !scripted->second.empty() &&
                          scripted->second.front() == vx20::NAK;
    if (!rejected) {
        if (headerTaken_) {
            ++dataAccepted_;
        }
        headerTaken_ = true;
    }
    if (scripted != answerAfterFrame.end()) {
        link.arrive(scripted->second);
        return;
    }
    const bool limited =
        partition_ >= 0 && partition_ < static_cast<int>(packetsPerPartition.size());
    // With packetsPerPartition {3}, the header and three data packets get ENQ, and the fourth data
    // packet gets silence.
    if (limited && dataAccepted_ >= packetsPerPartition[static_cast<std::size_t>(partition_)]) {
        return;  // all in: silent until the next ETB
    }
    link.arrive(vx20::ENQ);
}

}  // namespace vx20::test
