/*
 * Puts the C library's FILE calls behind the output and upload file interfaces. Each open first
 * closes any file the object still holds, and every call on an object with no open file returns a
 * failure or empty value instead of touching a null FILE. Output writes are flushed one by one;
 * upload reads can be rewound or stepped back.
 */
#include "image/stdio_files.h"

#include <cstdio>

namespace vx20 {

namespace {
std::FILE* asFile(void* file) {
    return static_cast<std::FILE*>(file);
}
}  // namespace

bool StdioOutputFile::create(const char* path) {
    // Closes any file left from an earlier create, so the object can be reused without leaking its
    // FILE.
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
    // A short fwrite also counts as failed, so writeWhole reports Failed rather than
    // WrongByteCount for this file.
    result.failed = result.count != size || std::fflush(asFile(file_)) != 0;
    return result;
}

void StdioOutputFile::close() {
    if (file_ != nullptr) {
        std::fclose(asFile(file_));
        file_ = nullptr;
    }
}

bool StdioOutputFile::remove(const char* path) {
    return std::remove(path) == 0;
}

bool StdioUploadFile::open(const char* path) {
    close();
    // "r+b" requires the file to exist and to be open to writing as well as reading; otherwise the
    // open fails.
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
    // fgetc gives EOF, a negative value, at the end of the file or on an error.
    return file_ == nullptr ? -1 : std::fgetc(file_);
}

std::size_t StdioUploadFile::read(std::uint8_t* buffer, std::size_t size) {
    return file_ == nullptr ? 0 : std::fread(buffer, 1, size, file_);
}

void StdioUploadFile::rewind() {
    if (file_ != nullptr) {
        // std::rewind also clears the end-of-file and error indicators, so reading can start
        // again.
        std::rewind(file_);
    }
}

bool StdioUploadFile::stepBack(std::size_t bytes) {
    if (file_ == nullptr) {
        return false;
    }
    const long position = std::ftell(file_);
    // Never steps back past the first byte: at position 100, a step of 150 returns false and the
    // file stays where it was.
    if (position < 0 || static_cast<unsigned long>(position) < bytes) {
        return false;
    }
    return std::fseek(file_, -static_cast<long>(bytes), SEEK_CUR) == 0;
}

}  // namespace vx20
