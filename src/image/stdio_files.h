#pragma once
// The files of the transfers through the C library, for callers that need nothing of the
// platform's own (the tests, and the transfers' conveniences in c_library_files.cpp). A
// header of their own: a program that gives the transfers the platform's files never sees
// them, and so links none of the C library's path calls, which on Windows take the path
// in the code page.

#include <cstdio>

#include "image/output_file.h"
#include "image/upload_file.h"

namespace vx20 {

// The ordinary file through the C library. Every write is flushed at once, so a full disk
// is reported by the write that met it, not later at close.
class StdioOutputFile final : public OutputFile {
  public:
    StdioOutputFile() = default;
    StdioOutputFile(const StdioOutputFile&) = delete;
    StdioOutputFile& operator=(const StdioOutputFile&) = delete;
    ~StdioOutputFile() override { close(); }

    bool create(const char* path) override;
    WriteResult write(const std::uint8_t* data, std::size_t size) override;
    void close() override;
    bool remove(const char* path) override;

  private:
    void* file_ = nullptr;  // the open FILE, kept opaque to spare the header <cstdio>
};

// The file through the C library's buffering.
class StdioUploadFile final : public UploadFile {
  public:
    StdioUploadFile() = default;
    StdioUploadFile(const StdioUploadFile&) = delete;
    StdioUploadFile& operator=(const StdioUploadFile&) = delete;
    ~StdioUploadFile() override { close(); }

    bool open(const char* path) override;
    void close() override;
    bool isOpen() const override { return file_ != nullptr; }
    int readByte() override;
    std::size_t read(std::uint8_t* buffer, std::size_t size) override;
    void rewind() override;
    bool stepBack(std::size_t bytes) override;

  private:
    std::FILE* file_ = nullptr;
};

}  // namespace vx20
