/*
 * Hands a transfer to the download or the upload, along with the file object that direction uses.
 */
#include "transfer/run_transfer.h"

#include "transfer/download.h"
#include "transfer/upload.h"

namespace vx20 {

TransferOutcome runTransfer(TransferKind kind, TransferContext& context, const char* path,
                            const TransferFiles& files) {
    switch (kind) {
        case TransferKind::Download:
            return runDownload(context, path, files.written);
        case TransferKind::Upload:
            break;
    }
    // Upload is taken for any kind other than Download.
    return runUpload(context, path, files.sent);
}

}  // namespace vx20
