// The header step of a download on any reply the box might send.
// Input: a partition byte, a line byte (how the reply arrives), then the reply itself.

#include <algorithm>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "protocol/packet_receiver.h"

using namespace vx20;
using namespace vx20::fuzz;

namespace {
constexpr int headerReadTimeoutMs = 1000;  // what the download leaves in force for the header
constexpr std::int32_t mostAnnounced = 16 * 255;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    InputReader in(data, size);
    FuzzContext fuzz;
    const Partition partition = partitionFrom(in.byte());
    const std::uint8_t line = in.byte();
    std::size_t got = 0;
    const std::uint8_t* reply = in.rest(got);
    const std::vector<std::uint8_t> bytes(reply, reply + got);
    const std::size_t half = got / 2;
    fuzz.link.setTimeouts(headerReadTimeoutMs, 0);
    switch (line % 4) {
        case 0:  // all at once
            fuzz.link.arrive(bytes);
            break;
        case 1:  // late, perhaps after the time-out
            fuzz.link.arriveAfter(line * 8, bytes);
            break;
        case 2:  // the bytes, then the device goes away
            fuzz.link.arrive(bytes);
            fuzz.link.failReadsAfter(0);
            break;
        default:  // in two parts, the second perhaps after the time-out
            fuzz.link.arrive({bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(half)});
            fuzz.link.arriveAfter(line * 8,
                                  {bytes.begin() + static_cast<std::ptrdiff_t>(half), bytes.end()});
            break;
    }

    PacketBuffer frame{};
    PacketReceiver receiver;
    const HeaderReceipt receipt =
        receiver.receiveHeaderPacket(fuzz.line, partition, fuzz.progress, frame);
    if (receipt.failure != PartitionFailure::None) {
        expect(receipt.failure != PartitionFailure::Cancelled, "nothing cancels here");
        return 0;
    }
    const std::size_t length = receipt.length;
    const std::int32_t announced = receipt.announced;
    expect(length >= frameOverhead && length <= frame.size(), "header length fits the buffer");
    expect(frame[0] == STX && frame[length - 1] == ETX, "header frame runs from STX to ETX");
    expect(announced >= 0 && announced <= mostAnnounced, "announced count is 16 x a byte");
    if (line % 4 == 0) {
        // The frame is the reply from its first STX on, as received.
        const std::size_t read = std::min(got, frame.size());
        const std::uint8_t* stx = std::find(reply, reply + read, STX);
        expect(stx != reply + read && static_cast<std::size_t>(reply + read - stx) >= length &&
                   std::memcmp(stx, frame.data(), length) == 0,
               "header frame is copied from the first STX of the reply");
    }
    return 0;
}
