#include "upload/upload.h"

namespace vx20 {

// Placeholders until the upload lands.
int runUpload(TransferContext& context, const char* /*path*/) {
    context.window.showMessage("Upload is not built yet", "Error", MessageIcon::Error,
                               MessageOwner::StatusDialog);
    return 1;
}

int isUrtName(const char* /*text*/) { return 0; }

void collapseSendOptions(TransferWindow& /*window*/) {}

}  // namespace vx20
