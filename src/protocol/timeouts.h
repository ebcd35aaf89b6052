#pragma once
// Every time-out a transfer sets on the port, in the order each transfer sets them
// (total milliseconds for one read or write; 0 = none: it waits for as long as it takes).

#include <cstdint>

namespace vx20 {

struct LinkTimeouts {
    int readMs;
    int writeMs;
};

namespace DownloadTimeouts {
// First wait for the box's ETB; a read that brings nothing ends this wait.
inline constexpr LinkTimeouts firstAnnouncementWait{10000, 0};
// Second wait for the box's ETB; a read that brings nothing ends the download.
inline constexpr LinkTimeouts secondAnnouncementWait{15000, 0};
// The wait before Flash Database and its header read; a silent read is simply repeated.
inline constexpr LinkTimeouts firstPartitionWait{1000, 0};
// Set by the packet receiver after each header: the data packets and their requests. It
// also serves the waits and header reads of the partitions after Flash Database.
inline constexpr LinkTimeouts receiving{1000, 1000};
// Set again before Application Software: its wait, header and data packets.
inline constexpr LinkTimeouts applicationSoftwareWait{1000, 1000};
}  // namespace DownloadTimeouts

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
