#include "download/download.h"

namespace vx20 {

// Placeholder until the download lands.
int runDownload(TransferContext& context, const char* /*path*/) {
    context.window.showMessage("Download is not built yet", "Error", MessageIcon::Error,
                               MessageOwner::StatusDialog);
    return 1;
}

}  // namespace vx20
