#pragma once
// The serial time-outs of an upload, in the order they are set (milliseconds; 0 = none).

#include <cstdint>

namespace vx20 {

struct LinkTimeouts {
    int readMs;
    int writeMs;
};

namespace UploadTimeouts {
// Calling the box: one ETB out, one byte in per read; the second silent read gives up.
inline constexpr LinkTimeouts callingBox{15000, 0};
// Set once the box has answered, times SPEED; the sender replaces it before any read.
inline constexpr int afterAckReadMsPerSpeed = 5000;
// Set by the packet sender for each partition; also serves the ETB/ACK handshake between
// partitions and the final ENQ.
inline constexpr LinkTimeouts sending{1000, 1000};
}  // namespace UploadTimeouts

// The read time-out installed after the box's ACK, kept within what an int holds.
inline int afterAckReadMs(std::int32_t speed) {
    const std::int64_t ms = std::int64_t{speed} * UploadTimeouts::afterAckReadMsPerSpeed;
    if (ms < 0) {
        return 0;
    }
    return ms > INT32_MAX ? INT32_MAX : static_cast<int>(ms);
}

}  // namespace vx20
