#pragma once

#include "image/output_file.h"
#include "transfer/transfer_context.h"
#include "transfer/transfer_outcome.h"

namespace vx20 {

// One whole "Box to PC" transfer into the image set whose index file is `path`.
// Returns how it ended (Completed after "Transfer Complete") with what each partition
// brought; every failure has been shown through the window before it returns.
TransferOutcome runDownload(TransferContext& context, const char* path);

// The same, writing the index and partition files through `file`.
TransferOutcome runDownload(TransferContext& context, const char* path, OutputFile& file);

}  // namespace vx20
