#pragma once
// The file an upload sends: a partition file of an image set or a .urt file. A byte
// stream with single-byte reads and a relative seek, through the C library's buffering.
// Its operations are virtual so that a platform can put a file of its own in its place.

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace vx20 {

class UploadFile {
  public:
    UploadFile() = default;
    virtual ~UploadFile() { close(); }
    UploadFile(const UploadFile&) = delete;
    UploadFile& operator=(const UploadFile&) = delete;

    // Opens `path` for reading and writing without text translation ("r+b"), so a
    // missing, read-only or locked file is refused. Closes any file open before.
    virtual bool open(const char* path);
    virtual void close();
    virtual bool isOpen() const { return file_ != nullptr; }

    // The next byte, or -1 at the end of the file (or on a read error).
    virtual int readByte();
    // Up to `size` bytes from the current position; returns how many were read.
    virtual std::size_t read(std::uint8_t* buffer, std::size_t size);
    // Back to the first byte.
    virtual void rewind();
    // Moves back `bytes` from the current position. A move that would reach before the
    // first byte leaves the position where it is and returns false.
    virtual bool stepBack(std::size_t bytes);

  private:
    std::FILE* file_ = nullptr;
};

}  // namespace vx20
