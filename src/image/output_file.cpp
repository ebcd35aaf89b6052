#include "image/output_file.h"

#include <cstdio>

namespace vx20 {

namespace {
std::FILE* asFile(void* file) {
    return static_cast<std::FILE*>(file);
}
}  // namespace

bool StdioOutputFile::create(const char* path) {
    close();
    // Binary mode: frames are stored byte for byte, and index lines end in a bare line feed.
    file_ = std::fopen(path, "wb");
    return file_ != nullptr;
}

WriteResult StdioOutputFile::write(const std::uint8_t* data, std::size_t size) {
    WriteResult result;
    if (file_ == nullptr) {
        result.failed = true;
        return result;
    }
    result.count = std::fwrite(data, 1, size, asFile(file_));
    result.failed = result.count != size || std::fflush(asFile(file_)) != 0;
    return result;
}

void StdioOutputFile::close() {
    if (file_ != nullptr) {
        std::fclose(asFile(file_));
        file_ = nullptr;
    }
}

WriteProblem writeWhole(OutputFile& file, const std::uint8_t* data, std::size_t size) {
    const WriteResult result = file.write(data, size);
    if (result.failed) {
        return WriteProblem::Failed;
    }
    if (result.count != size) {
        return WriteProblem::WrongByteCount;
    }
    return WriteProblem::None;
}

bool StdioOutputFile::remove(const char* path) {
    return std::remove(path) == 0;
}

}  // namespace vx20
