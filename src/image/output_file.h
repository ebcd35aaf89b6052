#pragma once
// The file a transfer writes: the image set's index file and, one at a time, its partition
// files. An interface so that tests can put a file in its place that fails on purpose.

#include <cstddef>
#include <cstdint>

namespace vx20 {

// What a write brought: `count` bytes written; `failed` when the write itself failed.
struct WriteResult {
    std::size_t count = 0;
    bool failed = false;
};

class OutputFile {
  public:
    virtual ~OutputFile() = default;
    // Creates `path` anew for writing (an existing file is truncated). False on failure.
    virtual bool create(const char* path) = 0;
    // Writes `size` bytes to the file that `create` opened.
    virtual WriteResult write(const std::uint8_t* data, std::size_t size) = 0;
    // Closes the file; harmless when none is open.
    virtual void close() = 0;
    // Deletes `path`. False when it could not be deleted.
    virtual bool remove(const char* path) = 0;
};

// What went wrong with a write that should have stored every byte it was given.
enum class WriteProblem : std::uint8_t {
    None,
    Failed,          // the write itself failed
    WrongByteCount,  // it reported fewer bytes than asked: none, or a part
};

// Writes `size` bytes and names what went wrong; either way the file then no longer holds
// what it should.
WriteProblem writeWhole(OutputFile& file, const std::uint8_t* data, std::size_t size);

}  // namespace vx20
