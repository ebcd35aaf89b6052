#pragma once
// The machine's floor: the least a program can do to keep the box's packet exchange going
// over a pseudo-terminal. It reads a packet and answers with one byte (download), or reads
// a request and answers with a packet (upload); nothing else. Its turnaround, measured at
// the box in the same run and with the same pacing as vx20's, is what vx20's is held to.

#include <cstddef>
#include <string>

#include "line_recorder.h"

namespace vx20::bench {

// Opens the slave at `portPath` raw and blocking, answers `packets` times, then waits for
// the box's closing byte. Download: reads fullPacketSize bytes, writes ENQ. Upload: reads
// up to an ENQ, writes a full data packet. False with `error` when the line failed.
bool answerAsFloor(const std::string& portPath, Direction direction, std::size_t packets,
                   std::string& error);

}  // namespace vx20::bench
