#pragma once
// The box's side of an upload, scripted on a FakeSerialLink: it answers ETB with ACK and
// asks for the header with ENQ, asks for every frame with ENQ until a partition's data
// packets are in, and can be told to answer chosen frames or ETBs otherwise.

#include <functional>
#include <map>
#include <vector>

#include "support/fake_serial_link.h"
#include "support/frame_builder.h"

namespace vx20::test {

class ScriptedUploadBox {
  public:
    explicit ScriptedUploadBox(FakeSerialLink& link);

    // --- Script ------------------------------------------------------------------------
    // Data packets the box takes for each partition, in the order the partitions come;
    // after the last one it stays silent until the next ETB. Partitions beyond the list,
    // and frames sent before any ETB was answered, get ENQ after every frame.
    std::vector<int> packetsPerPartition;
    // What the box answers to the frame with this number (counted from 0 over the whole
    // upload) instead of the usual ENQ or silence: e.g. {NAK, ENQ}, {ACK}, {} for silence.
    std::map<int, Bytes> answerAfterFrame;
    // What the box answers to the ETB with this number (from 0) instead of {ACK, ENQ}.
    std::map<int, Bytes> answerToEtb;
    // Called after each frame is written and answered, with its number.
    std::function<void(int frame)> afterFrame;

    // --- Observations ------------------------------------------------------------------
    std::vector<Bytes> frames;  // every frame written, in order
    int etbs = 0;               // ETBs written
    int enqs = 0;               // single ENQs written (the end of the exchange)

  private:
    void onWrite(FakeSerialLink& link, const Bytes& written);
    void answerFrame(FakeSerialLink& link, int number);

    int partition_ = -1;    // partition the box is taking; -1 before the first ACK
    int dataAccepted_ = 0;  // data packets taken in that partition
    bool headerTaken_ = false;
};

}  // namespace vx20::test
