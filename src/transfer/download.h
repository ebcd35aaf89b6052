#pragma once

#include "image/output_file.h"
#include "transfer/transfer_context.h"

namespace vx20 {

// One whole "Box to PC" transfer into the image set whose index file is `path`.
// Returns 0 after "Transfer Complete", 1 after any failure, time-out or cancel; every
// outcome has been shown through the window before it returns.
int runDownload(TransferContext& context, const char* path);

// The same, writing the index and partition files through `file`.
int runDownload(TransferContext& context, const char* path, OutputFile& file);

}  // namespace vx20
