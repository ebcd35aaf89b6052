#pragma once
// The vx20-box command line: its options, and its small value forms turned into the
// emulator's settings: partition names, "PARTITION:PACKET" fault places and "1,1,1,1,1"
// count lists.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "box/box_faults.h"
#include "box/tool_run.h"
#include "format/partition.h"

namespace vx20::box {

// Reads the vx20-box command line into `options`. Gives nothing when the tool is to run, or
// the exit status when it is not: after --help or --version, or a wrong command line (its
// message printed).
std::optional<int> parseToolCommandLine(int argc, const char* const* argv, ToolOptions& options);

// "1".."5" or a partition's command-line name ("flash", "channel", "resource", "eeprom",
// "app"); gives the index 0..4.
std::optional<int> parsePartitionName(const std::string& text);

// "PARTITION:PACKET", PACKET a number from 0 (0: the header).
std::optional<PacketRef> parsePacketRef(const std::string& text);

// Five numbers 0..255 separated by commas.
std::optional<std::array<std::uint8_t, partitionCount>> parseCounts(const std::string& text);

// A comma-separated list of partitions; gives the ticked ones.
std::optional<std::array<bool, partitionCount>> parsePartitionList(const std::string& text);

}  // namespace vx20::box
