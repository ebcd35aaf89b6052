/*
 * Keeps one fixed record per partition in a table and looks a partition's record up by the
 * Partition's numeric value, so that other code reads its texts from one place.
 */
#include "protocol/partition.h"

namespace vx20 {

// Rows must stay in the order of the Partition values, because partitionInfo indexes by that
// value. For example, FlashDatabase must sit at 0 if its value is 0.
const std::array<PartitionInfo, partitionCount> partitionTable = {{
    {Partition::FlashDatabase, "ur1", 1007, 1011, "Flash Data", 1017, "&Flash Database",
     {20, 20, 50}, "Status: Receiving Flash Database", "Status: Sending Flash Database", "flash"},
    {Partition::ChannelDatabase, "ur2", 1008, 1012, "Channel Database", 1018,
     "&Receiver Database", {20, 20, 110}, "Status: Receiving Channel Database",
     "Status: Sending Channel Database", "channel"},
    {Partition::Resource, "ur3", 1015, 1016, "Resource", 1027, "Resource", {20, 20, 150},
     "Status: Receiving Resource", "Status: Sending Resource", "resource"},
    {Partition::EepromDatabase, "ur4", 1009, 1013, "Eeprom Data", 1019, "&Eeprom Database",
     {20, 20, 180}, "Status: Receiving Eeprom Database", "Status: Sending Eeprom Database",
     "eeprom"},
    {Partition::ApplicationSoftware, "ur5", 1010, 1014, "Application Software", 1020,
     "&Application Software", {20, 20, 255}, "Status: Receiving Application Software",
     "Status: Sending Application Software", "app"},
}};

const PartitionInfo& partitionInfo(Partition partition) {
    // The Partition's value must be below partitionCount; std::array's operator[] does no range
    // check.
    return partitionTable[static_cast<std::size_t>(partition)];
}

}  // namespace vx20
