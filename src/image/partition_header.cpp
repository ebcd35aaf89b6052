/*
 * Reads the start of a file to take the header frame's length and the packet count an upload
 * offers. One read fills a packet buffer, the count comes from T in a .urt file or from the header
 * fields otherwise, and the length is checked against the buffer before the file is rewound.
 */
#include "image/partition_header.h"

#include <array>

#include "format/frame.h"
#include "format/urt_layout.h"

namespace vx20 {

namespace {
// T, then the header frame's STX, free byte and length field.
constexpr std::size_t urtBytesNeeded = urtHeaderAt + lengthFieldEnd;

HeaderReading refused(HeaderProblem problem, unsigned value) {
    HeaderReading reading;
    reading.problem = problem;
    reading.value = value;
    return reading;
}
}  // namespace

HeaderReading readPartitionHeader(UploadFile& file, bool urt, Partition partition) {
    std::array<std::uint8_t, packetBufferSize> start{};
    // At most 3000 bytes; a shorter file leaves `got` smaller, and every field read below is
    // bounded by it.
    const std::size_t got = file.read(start.data(), start.size());
    const std::size_t base = urt ? urtHeaderAt : 0;

    std::int32_t count = 0;
    if (urt) {
        // 10 bytes: the 6-byte prefix with T, then the header's STX, free byte and two length
        // bytes.
        if (got < urtBytesNeeded) {
            return refused(HeaderProblem::FileTooShort, static_cast<unsigned>(got));
        }
        const std::uint32_t total = urtPacketCount(start.data());
        // T counts the header too; T of 0 or above 2^31 gives a negative N.
        count = static_cast<std::int32_t>(total - 1U);
    } else {
        const auto fields = readHeaderFields(start.data(), got, partition);
        if (!fields) {
            return refused(HeaderProblem::FileTooShort, static_cast<unsigned>(got));
        }
        count = fields->announced;
    }
    // Both branches have already made sure bytes 2 and 3 after `base` were read.
    const std::uint16_t length = frameLength(start.data() + base);
    // Example: L = 2991 gives 3000 bytes and passes; L = 2992 is refused.
    if (length + frameOverhead > packetBufferSize) {
        return refused(HeaderProblem::LengthWrong, length);
    }
    // Rewinds to the first byte, so the upload reads again from the start.
    file.rewind();
    HeaderReading reading;
    reading.header = {length, count};
    return reading;
}

}  // namespace vx20
