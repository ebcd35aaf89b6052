#pragma once
// The layout of a .urt file: a 6-byte prefix, then the header packet and the data packets
// as one stream of frames. The prefix holds two free bytes and T, the number of packets in
// the stream with the header counted, as 4 bytes, most significant first.

#include <cstddef>
#include <cstdint>

namespace vx20 {

inline constexpr std::size_t urtCountAt = 2;   // T lies at offset 2
inline constexpr std::size_t urtHeaderAt = 6;  // the header frame follows the prefix

// T, from a file's first `urtHeaderAt` bytes at `file`.
inline std::uint32_t urtPacketCount(const std::uint8_t* file) {
    const std::uint8_t* t = file + urtCountAt;
    return (std::uint32_t{t[0]} << 24) | (std::uint32_t{t[1]} << 16) | (std::uint32_t{t[2]} << 8) |
           std::uint32_t{t[3]};
}

}  // namespace vx20
