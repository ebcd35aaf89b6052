/*
 * StdioUploadFile serves UploadFile over a C stdio stream. Each read or seek on a closed file does
 * nothing: readByte gives -1, read gives 0, rewind is skipped and stepBack gives false.
 */
#include "image/upload_file.h"

namespace vx20 {

bool StdioUploadFile::open(const char* path) {
    close();
    file_ = std::fopen(path, "r+b");
    return file_ != nullptr;
}

void StdioUploadFile::close() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

int StdioUploadFile::readByte() {
    return file_ == nullptr ? -1 : std::fgetc(file_);
}

std::size_t StdioUploadFile::read(std::uint8_t* buffer, std::size_t size) {
    return file_ == nullptr ? 0 : std::fread(buffer, 1, size, file_);
}

void StdioUploadFile::rewind() {
    if (file_ != nullptr) {
        std::rewind(file_);
    }
}

bool StdioUploadFile::stepBack(std::size_t bytes) {
    if (file_ == nullptr) {
        return false;
    }
    const long position = std::ftell(file_);
    // A step that would reach before the first byte is refused: at position 3, stepBack(5) returns
    // false and the position stays at 3.
    if (position < 0 || static_cast<unsigned long>(position) < bytes) {
        return false;
    }
    return std::fseek(file_, -static_cast<long>(bytes), SEEK_CUR) == 0;
}

}  // namespace vx20
