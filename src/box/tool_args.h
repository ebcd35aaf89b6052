#pragma once
// Turns the vx20-box command line's small value forms into the emulator's settings:
// partition names, "PARTITION:PACKET" fault places and "1,1,1,1,1" count lists.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "box/box_faults.h"
#include "protocol/partition.h"

namespace vx20::box {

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
