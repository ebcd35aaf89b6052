#pragma once
// The five partitions of a box image, in transfer order, and everything that differs
// between them: file suffix, controls, texts and bar colour. One table, used by the
// transfers, the dialogs and the command line alike.

#include <array>
#include <cstdint>

namespace vx20 {

enum class Partition {
    FlashDatabase,
    ChannelDatabase,
    Resource,
    EepromDatabase,
    ApplicationSoftware
};

inline constexpr int partitionCount = 5;  // partitions in an image set

struct Rgb {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct PartitionInfo {
    Partition partition;
    const char* suffix;           // "ur1" .. "ur5": replaces the last 3 characters of the path
    int barId;                    // progress bar control
    int labelId;                  // label edit control
    const char* labelText;        // written by writePartitionLabels
    int optionId;                 // send option check box of the "Sending Status" dialog
    const char* optionText;       // that check box's text
    Rgb barColour;                // colour of the filled part of the bar
    const char* receivingStatus;  // status line while a download waits for and receives it
    const char* sendingStatus;    // status line while an upload sends it
    const char* cliName;          // name on the command line (--only)
};

// In transfer order: Flash Database, Channel Database, Resource, Eeprom Database,
// Application Software.
extern const std::array<PartitionInfo, partitionCount> partitionTable;

const PartitionInfo& partitionInfo(Partition partition);

}  // namespace vx20
