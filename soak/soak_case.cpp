/*
 * Draws every soak case from the campaign seed and the case index alone, using a small generator
 * of its own, so a case replays the same on its own as inside a campaign. drawCase first picks the
 * kind, the recipe and the partitions that move. It then draws up to three faults using the
 * weights for the transfer's direction, and gives each fault its parameters, such as a packet
 * within the moving partitions or a byte inside the transfer's estimated size. describe() turns a
 * case into the one line the campaign prints, and mustComplete() tells which fault sets still
 * require a finished transfer.
 */
#include "soak_case.h"

#include <algorithm>

#include "box/box_frame.h"

namespace vx20::soak {

namespace {

// A small generator of our own (splitmix64): the same seed gives the same cases with every
// standard library.
class Draw {
  public:
    explicit Draw(std::uint64_t seed) : state_(seed) {}
    // Each call moves the state by a fixed step and then mixes it, so the whole sequence follows
    // from the starting state alone.
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // 0 .. n-1
    int below(int n) {
        // With n of 0 or 1 this returns 0 without advancing the state, so it uses up no draw.
        return n <= 1 ? 0 : static_cast<int>(next() % static_cast<std::uint64_t>(n));
    }
    // Both ends are included. Example: between(1, 40) is 1 + below(40), giving 1 to 40.
    int between(int low, int high) { return low + below(high - low + 1); }
    // Example: chance(30) is true when below(100) gives 0 to 29, which is 30 of the 100 values.
    bool chance(int percent) { return below(100) < percent; }
    template <std::size_t N>
    int weighted(const std::array<int, N>& weights) {
        // Example with weights {40, 40, 20}: a pick of 0 to 39 returns 0, 40 to 79 returns 1, and
        // 80 to 99 returns 2. A zero weight is never chosen. If every weight is zero, the total is
        // 0, so below gives 0 and the final return 0 is reached.
        int total = 0;
        for (int w : weights) {
            total += w;
        }
        int pick = below(total);
        for (std::size_t i = 0; i < N; ++i) {
            if (pick < weights[i]) {
                return static_cast<int>(i);
            }
            pick -= weights[i];
        }
        return 0;
    }

  private:
    std::uint64_t state_;
};

constexpr std::size_t kFaultCount = static_cast<std::size_t>(Fault::Count);

// How often each fault is drawn, per direction. Silences cost the program's whole time-outs
// (up to 2 x 15 s), so they come rarely.
constexpr std::array<int, kFaultCount> kDownloadWeights{
    10, 10, 4, 6, 3, 6,  // Noise BadSum SilentAfter NoStx DeafSender DoubleEtb
    0,  0,  0, 0, 0, 0,  // upload faults
    10, 10, 5, 3};       // CutOff Interrupt FullTarget ReadOnlyTarget
// Each position follows the order of the Fault enumerators, the same order as the names in
// faultName. A zero weight means that fault is never drawn for this direction.
constexpr std::array<int, kFaultCount> kUploadWeights{
    0,  0,  0, 0, 0, 0,  // download faults
    1,  10, 8, 4, 8, 1,  // IgnoreEtb NakOnce EndEarly DeafReceiver DoubleEnq SilentBox
    10, 10, 0, 0};

int dataPackets(const box::ImageRecipe& recipe, std::size_t p) {
    // The number of data packets the box announces for image partition p, given the recipe's count
    // for it.
    return box::announcedPackets(partitionTable[p].partition, recipe.counts[p]);
}

std::size_t frameBytes(const box::ImageRecipe& recipe, std::size_t p) {
    // Estimated bytes on the line for one partition: a fixed 600, plus count - 1 full frames, plus
    // a last frame that is shorter when shortLastLength is set. Example: 3 packets give 600 + 2
    // full + last. No packets give just 600.
    const int count = dataPackets(recipe, p);
    const std::size_t full = recipe.packetLength + box::packetTrailer + box::framingBytes;
    const std::size_t last =
        recipe.shortLastLength > 0 ? recipe.shortLastLength + box::framingBytes : full;
    return 600 + (count > 0 ? static_cast<std::size_t>(count - 1) * full + last : 0);
}

}  // namespace

const char* kindName(Kind kind) {
    switch (kind) {
        case Kind::Download:
            return "download";
        case Kind::ImageUpload:
            return "image-set upload";
        case Kind::UrtUpload:
            return ".urt upload";
        case Kind::Count:
            break;
    }
    return "?";
}

const char* faultName(Fault fault) {
    // The order of the names follows the Fault enumerators, because the array is indexed by a
    // fault's value.
    static constexpr const char* names[] = {
        "noise",       "bad sum",  "silent after", "no STX",          "deaf sender", "ETB twice",
        "ignored ETB", "NAK once", "ended early",  "deaf receiver",   "ENQ twice",   "silent box",
        "cable cut",   "Ctrl-C",   "full target",  "read-only target"};
    return names[static_cast<std::size_t>(fault)];
}

bool SoakCase::has(Fault fault) const {
    return std::find(faults.begin(), faults.end(), fault) != faults.end();
}

bool SoakCase::mustComplete() const {
    // True when every fault is one of these four. An empty fault list also gives true.
    return std::all_of(faults.begin(), faults.end(), [](Fault f) {
        return f == Fault::Noise || f == Fault::BadSum || f == Fault::NakOnce ||
               f == Fault::IgnoreEtb;
    });
}

std::string SoakCase::describe() const {
    std::string text = std::string(kindName(kind)) + ", counts ";
    for (std::size_t p = 0; p < partitionCount; ++p) {
        text += (p ? "," : "") + std::to_string(recipe.counts[p]);
    }
    text += " seed " + std::to_string(recipe.seed);
    if (recipe.shortLastLength > 0) {
        text += " short-last " + std::to_string(recipe.shortLastLength);
    }
    if (kind == Kind::UrtUpload) {
        text += std::string(", .urt of ") +
                partitionTable[static_cast<std::size_t>(urtPartition)].cliName;
    }
    if (onlyGiven) {
        text += ", --only ";
        bool first = true;
        for (std::size_t p = 0; p < partitionCount; ++p) {
            if (selected[p]) {
                text += (first ? "" : ",") + std::string(partitionTable[p].cliName);
                first = false;
            }
        }
    }
    const auto ref = [](const box::PacketRef& r) {
        // Partitions are shown from 1. Example: partition 0, packet 5 is written " 1:5".
        return " " + std::to_string(r.partition + 1) + ":" + std::to_string(r.packet);
    };
    text += "; faults:";
    if (faults.empty()) {
        text += " none";
    }
    for (Fault f : faults) {
        text += std::string(" [") + faultName(f);
        switch (f) {
            case Fault::Noise:
                text += " " + std::to_string(senderFaults.noiseBeforeHeader);
                break;
            case Fault::BadSum:
                text += ref(senderFaults.badSum);
                break;
            case Fault::SilentAfter:
                text += ref(senderFaults.silentAfter);
                break;
            case Fault::NoStx:
                text += ref(senderFaults.noStx);
                break;
            case Fault::DeafSender:
                text += ref(senderFaults.deafAfter);
                break;
            case Fault::DoubleEtb:
                // Stored counting from 0 and shown counting from 1.
                text += " " + std::to_string(senderFaults.doubleEtbBefore + 1);
                break;
            case Fault::IgnoreEtb:
                text += " " + std::to_string(receiverFaults.ignoreEtbs);
                break;
            case Fault::NakOnce:
                text += ref(receiverFaults.nakOnce);
                break;
            case Fault::EndEarly:
                text += ref(receiverFaults.endEarlyAfter);
                break;
            case Fault::DeafReceiver:
                text += ref(receiverFaults.deafAfter);
                break;
            case Fault::DoubleEnq:
                text += ref(receiverFaults.doubleEnq);
                break;
            case Fault::CutOff:
                text += " at byte " + std::to_string(cutAtByte.value_or(0));
                break;
            case Fault::Interrupt:
                text += " at " + std::to_string(interruptAfterMs) + " ms";
                break;
            case Fault::FullTarget:
                text += " " + std::to_string(targetBytes) + " bytes";
                break;
            case Fault::SilentBox:
            case Fault::ReadOnlyTarget:
            case Fault::Count:
                break;
        }
        text += "]";
    }
    return text;
}

SoakCase drawCase(std::uint64_t seed, int index) {
    // Each case starts from its own hashed state: cases that started a fixed step apart
    // along one sequence would share most of their draws.
    Draw draw(Draw(seed).next() ^ (Draw(~static_cast<std::uint64_t>(index)).next() * 3));
    SoakCase c;
    c.seed = seed;
    c.index = index;
    // The index into the weights {40, 40, 20} becomes a Kind in the enum's order.
    c.kind = static_cast<Kind>(draw.weighted(std::array<int, 3>{40, 40, 20}));
    for (auto& count : c.recipe.counts) {
        // Each partition gets 0, 1 or 2 with weights 1:8:1, so 1 is drawn eight times in ten.
        count = static_cast<std::uint8_t>(draw.weighted(std::array<int, 3>{1, 8, 1}));
    }
    c.recipe.seed = static_cast<std::uint32_t>(draw.next());
    if (draw.chance(30)) {
        // In 30 percent of cases the last packet is short, with a length from 1 to 2059.
        c.recipe.shortLastLength = static_cast<std::size_t>(draw.between(1, 2059));
    }
    if (c.kind == Kind::UrtUpload) {
        c.urtPartition = draw.below(partitionCount);
        // The box counts the one stream of a .urt upload as partition 0.
        c.selected = {true, false, false, false, false};
    } else if (c.kind == Kind::ImageUpload && draw.chance(40)) {
        c.onlyGiven = true;
        // Each partition is selected with a 50 percent chance, and the whole draw repeats until at
        // least one is selected.
        do {
            for (auto& s : c.selected) {
                s = draw.chance(50);
            }
        } while (std::none_of(c.selected.begin(), c.selected.end(), [](bool s) { return s; }));
    }

    // The partitions the transfer moves, in transfer order (.urt: only the first).
    // The image partition behind partition `p` of the transfer.
    const auto source = [&](std::size_t p) {
        // For a .urt upload, transfer partition 0 carries the chosen urtPartition's image, so its
        // sizes and packet counts come from that partition.
        return c.kind == Kind::UrtUpload ? static_cast<std::size_t>(c.urtPartition) : p;
    };
    std::vector<std::size_t> moving;
    std::size_t totalBytes = 0;
    // moving lists the selected partitions in order, and totalBytes adds up their frame estimates.
    // Both feed the cut byte and target size drawn below.
    for (std::size_t p = 0; p < partitionCount; ++p) {
        if (c.selected[p]) {
            moving.push_back(p);
            totalBytes += frameBytes(c.recipe, source(p));
        }
    }
    const auto packetIn = [&](int lowest) {
        // A random moving partition, and a packet from lowest up to its count. Example: with
        // lowest 1 and a count of 0, the packet is 0.
        const std::size_t p =
            moving[static_cast<std::size_t>(draw.below(static_cast<int>(moving.size())))];
        const int count = dataPackets(c.recipe, source(p));
        return box::PacketRef{static_cast<int>(p),
                              count < lowest ? 0 : draw.between(lowest, count)};
    };

    // The box acts after packet K only when it has another packet to ask for.
    const auto beforeLast = [](box::PacketRef at) {
        // Example: packet 3 becomes 2, and packet 0 stays 0.
        at.packet = at.packet > 0 ? at.packet - 1 : 0;
        return at;
    };

    // The fault count is 0 to 3, with weights 25, 40, 25 and 10.
    const int faultCount = draw.weighted(std::array<int, 4>{25, 40, 25, 10});
    const auto& weights = c.kind == Kind::Download ? kDownloadWeights : kUploadWeights;
    // Repeats and the FullTarget / ReadOnlyTarget pair are rejected, and after 20 attempts the
    // loop stops. A case can therefore end with fewer faults than faultCount, and rejected
    // attempts still use up draws.
    for (int attempt = 0; static_cast<int>(c.faults.size()) < faultCount && attempt < 20;
         ++attempt) {
        const Fault f = static_cast<Fault>(draw.weighted(weights));
        if (c.has(f) || (f == Fault::FullTarget && c.has(Fault::ReadOnlyTarget)) ||
            (f == Fault::ReadOnlyTarget && c.has(Fault::FullTarget))) {
            continue;
        }
        c.faults.push_back(f);
        // Each fault's parameters are drawn right after it is added, so the order of the faults
        // shapes every draw that follows.
        switch (f) {
            case Fault::Noise:
                c.senderFaults.noiseBeforeHeader = static_cast<std::size_t>(draw.between(1, 40));
                break;
            case Fault::BadSum:
                c.senderFaults.badSum = packetIn(1);
                break;
            case Fault::SilentAfter:
                c.senderFaults.silentAfter = packetIn(0);
                break;
            case Fault::NoStx:
                c.senderFaults.noStx = packetIn(1);
                break;
            case Fault::DeafSender:
                c.senderFaults.deafAfter = packetIn(0);
                break;
            case Fault::DoubleEtb:
                c.senderFaults.doubleEtbBefore = draw.below(partitionCount);
                break;
            case Fault::IgnoreEtb:
                c.receiverFaults.ignoreEtbs = 1;
                break;
            case Fault::NakOnce:
                c.receiverFaults.nakOnce = packetIn(1);
                break;
            case Fault::EndEarly:
                c.receiverFaults.endEarlyAfter = beforeLast(packetIn(0));
                break;
            case Fault::DeafReceiver:
                c.receiverFaults.deafAfter = beforeLast(packetIn(0));
                break;
            case Fault::DoubleEnq:
                c.receiverFaults.doubleEnq = packetIn(0);
                break;
            case Fault::SilentBox:
                c.receiverFaults.silent = true;
                break;
            case Fault::CutOff:
                // The cut falls on one of 0 to totalBytes - 1. A value of 0 cuts the line as soon
                // as the PC opens its port.
                c.cutAtByte = static_cast<std::size_t>(draw.below(static_cast<int>(totalBytes)));
                break;
            case Fault::Interrupt:
                // The interrupt comes 30 to 7000 ms into the run.
                c.interruptAfterMs = draw.between(30, 7000);
                break;
            case Fault::FullTarget:
                // A whole number of 4096-byte blocks, from one up to totalBytes / 4096 of them.
                // Example: when totalBytes is below 8192, this is between(1, 0) or between(1, 1),
                // and both give 4096.
                c.targetBytes =
                    static_cast<std::size_t>(draw.between(1, static_cast<int>(totalBytes / 4096))) *
                    4096;
                break;
            case Fault::ReadOnlyTarget:
            case Fault::Count:
                break;
        }
    }
    return c;
}

}  // namespace vx20::soak
