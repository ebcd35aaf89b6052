#pragma once
// The file an upload sends: a partition file of an image set or a .urt file. A byte
// stream with single-byte reads and a relative seek. An interface, as OutputFile is: the
// platform gives a file that allocates nothing, the C library's serves elsewhere.

#include <cstddef>
#include <cstdint>
#include <string>

namespace vx20 {

class UploadFile {
  public:
    virtual ~UploadFile() = default;

    // Opens `path` for reading and writing without text translation ("r+b"), so a
    // missing, read-only or locked file is refused. Closes any file open before.
    virtual bool open(const char* path) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // The next byte, or -1 at the end of the file (or on a read error).
    virtual int readByte() = 0;
    // Up to `size` bytes from the current position; returns how many were read.
    virtual std::size_t read(std::uint8_t* buffer, std::size_t size) = 0;
    // Back to the first byte.
    virtual void rewind() = 0;
    // Moves back `bytes` from the current position. A move that would reach before the
    // first byte leaves the position where it is and returns false.
    virtual bool stepBack(std::size_t bytes) = 0;

    // The operating system's own words for the last failure (an open refused, for
    // example "Permission denied"), or empty; as SerialLink::lastErrorText.
    virtual std::string lastErrorText() const { return {}; }
};

}  // namespace vx20
