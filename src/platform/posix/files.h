#pragma once
// The files a transfer writes and sends, on POSIX descriptors. They behave as the C
// library's (StdioOutputFile, StdioUploadFile) but allocate nothing: fopen takes heap memory
// for every file, and the transfers open one per partition while the port is open.

#include <cstddef>
#include <cstdint>

#include "image/output_file.h"
#include "image/upload_file.h"
#include "platform/system_error.h"

namespace vx20 {

// Every write goes to the system at once, as StdioOutputFile's flushed writes do.
class PosixOutputFile final : public OutputFile {
  public:
    PosixOutputFile() = default;
    PosixOutputFile(const PosixOutputFile&) = delete;
    PosixOutputFile& operator=(const PosixOutputFile&) = delete;
    ~PosixOutputFile() override { close(); }

    bool create(const char* path) override;
    WriteResult write(const std::uint8_t* data, std::size_t size) override;
    void close() override;
    bool remove(const char* path) override;
    std::string lastErrorText() const override { return platform::systemErrorText(error_); }

  private:
    int fd_ = -1;
    platform::SystemError error_;
};

// Unbuffered reads straight from the descriptor: the sender asks for a whole frame at a
// time, so a buffer would only copy it once more.
class PosixUploadFile final : public UploadFile {
  public:
    PosixUploadFile() = default;
    PosixUploadFile(const PosixUploadFile&) = delete;
    PosixUploadFile& operator=(const PosixUploadFile&) = delete;
    ~PosixUploadFile() override { close(); }

    bool open(const char* path) override;
    void close() override;
    bool isOpen() const override { return fd_ >= 0; }
    int readByte() override;
    std::size_t read(std::uint8_t* buffer, std::size_t size) override;
    void rewind() override;
    bool stepBack(std::size_t bytes) override;
    std::string lastErrorText() const override { return platform::systemErrorText(error_); }

  private:
    int fd_ = -1;
    platform::SystemError error_;
};

}  // namespace vx20
