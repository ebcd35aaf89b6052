#pragma once
// The files a transfer writes and sends, on Win32 file handles. They behave as the C
// library's (StdioOutputFile, UploadFile) but allocate nothing, and every byte passes
// unchanged: a handle knows no text mode, so no CR is added before LF and no 0x1A ends a
// read early.

#include <cstddef>
#include <cstdint>

#include "image/output_file.h"
#include "image/upload_file.h"
#include "platform/system_error.h"

namespace vx20 {

// Every write goes to the system at once, as StdioOutputFile's flushed writes do. The
// file is held for this program alone while it is written.
class Win32OutputFile final : public OutputFile {
  public:
    Win32OutputFile() = default;
    Win32OutputFile(const Win32OutputFile&) = delete;
    Win32OutputFile& operator=(const Win32OutputFile&) = delete;
    ~Win32OutputFile() override { close(); }

    bool create(const char* path) override;
    WriteResult write(const std::uint8_t* data, std::size_t size) override;
    void close() override;
    bool remove(const char* path) override;
    std::string lastErrorText() const override { return platform::systemErrorText(error_); }

  private:
    void* handle_ = nullptr;  // HANDLE; null when closed
    platform::SystemError error_;
};

// Unbuffered reads straight from the handle: the sender asks for a whole frame at a time,
// so a buffer would only copy it once more.
class Win32UploadFile final : public UploadFile {
  public:
    Win32UploadFile() = default;
    Win32UploadFile(const Win32UploadFile&) = delete;
    Win32UploadFile& operator=(const Win32UploadFile&) = delete;
    ~Win32UploadFile() override { close(); }

    // Read and write access, as "r+b": a read-only or locked file is refused.
    bool open(const char* path) override;
    void close() override;
    bool isOpen() const override { return handle_ != nullptr; }
    int readByte() override;
    std::size_t read(std::uint8_t* buffer, std::size_t size) override;
    void rewind() override;
    bool stepBack(std::size_t bytes) override;
    std::string lastErrorText() const override { return platform::systemErrorText(error_); }

  private:
    void* handle_ = nullptr;  // HANDLE; null when closed
    platform::SystemError error_;
};

}  // namespace vx20
