// The transfers on the C library's files, for callers that need nothing of the platform's
// own (the tests). Apart from the transfers themselves, so that a program that gives them
// the platform's files links none of the C library's path calls, which on Windows take
// the path in the code page.
#include "image/stdio_files.h"
#include "transfer/download.h"
#include "transfer/upload.h"

namespace vx20 {

TransferOutcome runDownload(TransferContext& context, const char* path) {
    StdioOutputFile file;
    return runDownload(context, path, file);
}

TransferOutcome runUpload(TransferContext& context, const char* path) {
    StdioUploadFile file;
    return runUpload(context, path, file);
}

}  // namespace vx20
