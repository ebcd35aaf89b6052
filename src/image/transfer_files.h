#pragma once
// The files one transfer works with, as interfaces: the index and partition files a
// download writes, the files an upload sends. Each front end hands in its platform's own
// (platform::TransferFileSet); tests hand in files that fail on purpose.

#include "image/output_file.h"
#include "image/upload_file.h"

namespace vx20 {

struct TransferFiles {
    OutputFile& written;
    UploadFile& sent;
};

}  // namespace vx20
