#pragma once
// What the upload takes from the start of a file before sending it: the header frame's
// length field and the number of data packets to offer.

#include <cstdint>

#include "image/upload_file.h"
#include "protocol/partition.h"
#include "transfer/transfer_context.h"

namespace vx20 {

struct PartitionHeader {
    std::uint16_t length;  // L of the header frame
    std::int32_t count;    // N, data packets to send; negative from a .urt file sends none
};

// Reads the start of `file`: in an image set (state.urtMode 0) the header frame at offset
// 0 and N from its count byte by the rule of `partition`; in a .urt file the header frame
// at offset 6 and N = T - 1, T being the big-endian count at bytes 2 to 5. Rewinds the
// file and sets `bar` to 0..N. A file too short to hold those fields, or whose header
// frame would not fit a packet buffer, is refused: the message names `path`, the result
// is 1 and nothing else is changed.
int readPartitionHeader(TransferContext& context, UploadFile& file, Partition partition, int bar,
                        const char* path, PartitionHeader& header);

}  // namespace vx20
