#pragma once
// What the upload takes from the start of a file before sending it: the header frame's
// length field and the number of data packets to offer.

#include <cstdint>

#include "format/partition.h"
#include "image/upload_file.h"

namespace vx20 {

struct PartitionHeader {
    std::uint16_t length;  // L of the header frame
    std::int32_t count;    // N, data packets to send; negative from a .urt file sends none
};

// Why a file cannot be sent.
enum class HeaderProblem : std::uint8_t {
    None,
    FileTooShort,  // too short to hold the fields read; `value`: the bytes it holds
    LengthWrong,   // the header frame would not fit a packet buffer; `value`: its L
};

struct HeaderReading {
    HeaderProblem problem = HeaderProblem::None;
    unsigned value = 0;  // what the problem names
    PartitionHeader header{};
};

// Reads the start of `file`: in an image set's partition file the header frame at offset 0
// and N from its count byte by the rule of `partition`; in a .urt file (`urt`) the header
// frame at offset 6 and N = T - 1, T being the big-endian count at bytes 2 to 5. Rewinds
// the file when it can be sent; a refused file is left where the reading stopped.
HeaderReading readPartitionHeader(UploadFile& file, bool urt, Partition partition);

}  // namespace vx20
