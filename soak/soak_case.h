#pragma once
// One transfer of the soak campaign, drawn from the campaign's seed and the case's number
// alone, so that any case can be played again by itself: what moves (download, image-set
// upload with a choice of partitions, .urt upload), the box's image, and zero to three faults
// from the box emulator and from around the program (cable cut, Ctrl-C, full or read-only
// target).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "box/box_image.h"
#include "box/box_receiver.h"
#include "box/box_sender.h"

namespace vx20::soak {

enum class Kind { Download, ImageUpload, UrtUpload, Count };

enum class Fault {
    // the box being downloaded
    Noise,
    BadSum,
    SilentAfter,
    NoStx,
    DeafSender,
    DoubleEtb,
    // the box being uploaded
    IgnoreEtb,
    NakOnce,
    EndEarly,
    DeafReceiver,
    DoubleEnq,
    SilentBox,
    // around the program
    CutOff,
    Interrupt,
    FullTarget,
    ReadOnlyTarget,
    Count
};

const char* kindName(Kind kind);
const char* faultName(Fault fault);

struct SoakCase {
    std::uint64_t seed = 0;
    int index = 0;
    Kind kind = Kind::Download;
    box::ImageRecipe recipe;
    // Upload: the partitions sent; `onlyGiven` when they were named with --only.
    std::array<bool, partitionCount> selected{true, true, true, true, true};
    bool onlyGiven = false;
    int urtPartition = 0;  // the partition a .urt upload carries
    box::SenderFaults senderFaults;
    box::ReceiverFaults receiverFaults;
    std::vector<Fault> faults;
    std::optional<std::size_t> cutAtByte;  // the box's line closes after this many bytes
    int interruptAfterMs = -1;             // SIGINT to vx20 this long after its start
    std::size_t targetBytes = 0;           // size of the full target device

    bool has(Fault fault) const;
    // True when every fault is one the protocol recovers from: the transfer must complete.
    bool mustComplete() const;
    std::string describe() const;
};

SoakCase drawCase(std::uint64_t seed, int index);

}  // namespace vx20::soak
