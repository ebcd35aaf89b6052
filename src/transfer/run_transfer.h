#pragma once
// The one way every front end starts a transfer: it states what is its own (the window,
// the pump, the link it has decorated) in the context, and hands in the files.

#include "image/transfer_files.h"
#include "transfer/transfer_context.h"
#include "transfer/transfer_outcome.h"

namespace vx20 {

enum class TransferKind {
    Download,  // "Box to PC": the image set whose index file is the path
    Upload,    // "PC to box": the image set or, with state.urtMode 1, the .urt file
};

// Runs the download (writing through files.written) or the upload (reading through
// files.sent) of `path`; how it ended, every failure shown through the window.
TransferOutcome runTransfer(TransferKind kind, TransferContext& context, const char* path,
                            const TransferFiles& files);

}  // namespace vx20
