#pragma once

#include "image/upload_file.h"
#include "transfer/transfer_context.h"
#include "transfer/transfer_outcome.h"

namespace vx20 {

// One whole "PC to box" transfer: the ticked partitions of the image set whose index file
// is `path` (state.urtMode 0), or the .urt file `path` (urtMode 1). Returns how it ended
// (Completed, Failed, Cancelled, BoxSilent when the box never answered, PacketsLost) with
// what each partition took; every failure has been shown before it returns.
TransferOutcome runUpload(TransferContext& context, const char* path);

// The same, reading the files it sends through `file`.
TransferOutcome runUpload(TransferContext& context, const char* path, UploadFile& file);

// 1 when the three characters after the last "." of `text` are u, r, t in any case.
int isUrtName(const char* text);

// Hides the send options and shrinks their group box away (the "Sending Status" dialog).
void collapseSendOptions(TransferWindow& window);

}  // namespace vx20
