#pragma once

#include "transfer/transfer_context.h"
#include "image/upload_file.h"

namespace vx20 {

// One whole "PC to box" transfer: the ticked partitions of the image set whose index file
// is `path` (state.urtMode 0), or the .urt file `path` (urtMode 1). Returns 0 when it
// completed, 1 when it failed, was cancelled or the box never answered.
int runUpload(TransferContext& context, const char* path);

// The same, reading the files it sends through `file`.
int runUpload(TransferContext& context, const char* path, UploadFile& file);

// 1 when the three characters after the last "." of `text` are u, r, t in any case.
int isUrtName(const char* text);

// Hides the send options and shrinks their group box away (the "Sending Status" dialog).
void collapseSendOptions(TransferWindow& window);

}  // namespace vx20
