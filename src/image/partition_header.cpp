#include "image/partition_header.h"

#include <array>

#include "format/frame.h"

namespace vx20 {

namespace {
constexpr std::size_t urtHeaderBase = 6;    // a .urt file's header frame starts here
constexpr std::size_t urtCountAt = 2;       // T: 4 bytes, most significant first
constexpr std::size_t urtBytesNeeded = 10;  // T, then the header's STX, byte 1 and length

HeaderReading refused(HeaderProblem problem, unsigned value) {
    HeaderReading reading;
    reading.problem = problem;
    reading.value = value;
    return reading;
}
}  // namespace

HeaderReading readPartitionHeader(UploadFile& file, bool urt, Partition partition) {
    std::array<std::uint8_t, packetBufferSize> start{};
    const std::size_t got = file.read(start.data(), start.size());
    const std::size_t base = urt ? urtHeaderBase : 0;

    std::int32_t count = 0;
    if (urt) {
        if (got < urtBytesNeeded) {
            return refused(HeaderProblem::FileTooShort, static_cast<unsigned>(got));
        }
        const std::uint32_t total = (std::uint32_t{start[urtCountAt]} << 24) |
                                    (std::uint32_t{start[urtCountAt + 1]} << 16) |
                                    (std::uint32_t{start[urtCountAt + 2]} << 8) |
                                    std::uint32_t{start[urtCountAt + 3]};
        // T counts the header too; T of 0 or above 2^31 gives a negative N.
        count = static_cast<std::int32_t>(total - 1U);
    } else {
        const auto fields = readHeaderFields(start.data(), got, partition);
        if (!fields) {
            return refused(HeaderProblem::FileTooShort, static_cast<unsigned>(got));
        }
        count = fields->announced;
    }
    const std::uint16_t length = frameLength(start.data() + base);
    if (length + frameOverhead > packetBufferSize) {
        return refused(HeaderProblem::LengthWrong, length);
    }
    file.rewind();
    HeaderReading reading;
    reading.header = {length, count};
    return reading;
}

}  // namespace vx20
