#include "image/partition_header.h"

#include <array>
#include <cstdio>

#include "protocol/frame.h"
#include "transfer/messages.h"

namespace vx20 {

namespace {
constexpr std::size_t urtHeaderBase = 6;    // a .urt file's header frame starts here
constexpr std::size_t urtCountAt = 2;       // T: 4 bytes, most significant first
constexpr std::size_t urtBytesNeeded = 10;  // T, then the header's STX, byte 1 and length
constexpr std::size_t messageBufferSize = pathBufferSize + 96;  // a message naming a path

int refuse(TransferContext& context, MessageId id, unsigned value, const char* path) {
    char text[messageBufferSize];
    std::snprintf(text, sizeof text, messageText(id).text, value, path);
    showFailure(context, id, text);
    return 1;
}
}  // namespace

int readPartitionHeader(TransferContext& context, UploadFile& file, Partition partition, int bar,
                        const char* path, PartitionHeader& header) {
    std::array<std::uint8_t, packetBufferSize> start{};
    const std::size_t got = file.read(start.data(), start.size());
    const bool urt = context.state.urtMode != 0;
    const std::size_t base = urt ? urtHeaderBase : 0;

    std::int32_t count = 0;
    if (urt) {
        if (got < urtBytesNeeded) {
            return refuse(context, MessageId::FileTooShort, static_cast<unsigned>(got), path);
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
            return refuse(context, MessageId::FileTooShort, static_cast<unsigned>(got), path);
        }
        count = fields->announced;
    }
    const std::uint16_t length = frameLength(start.data() + base);
    if (length + frameOverhead > packetBufferSize) {
        return refuse(context, MessageId::HeaderLengthWrong, length, path);
    }
    file.rewind();
    context.window.setBarRange(bar, 0, count);
    header = {length, count};
    return 0;
}

}  // namespace vx20
