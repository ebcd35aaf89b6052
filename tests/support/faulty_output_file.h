#pragma once
// A real file (the platform's, as the programs write them: any name in UTF-8) that fails
// on purpose where a test says so, and records what was created and deleted.

#include <functional>
#include <string>
#include <vector>

#include <memory>

#include "image/output_file.h"
#include "platform/platform.h"

namespace vx20::test {

class FaultyOutputFile : public vx20::OutputFile {
  public:
    // create() fails for a path ending in this (empty: never).
    std::string failCreateOf;
    // The `failWriteAt`-th write (1-based) into a file whose path ends in `failWriteOf`
    // reports `failWith` instead of writing (empty: never).
    std::string failWriteOf;
    int failWriteAt = 1;
    vx20::WriteResult failWith{0, true};
    // Called at each create, before the file is made.
    std::function<void(const std::string& path)> onCreate;
    // Called at each write, before anything is written.
    std::function<void(std::size_t size)> onWrite;

    std::vector<std::string> created;
    std::vector<std::string> removed;
    std::vector<std::size_t> writeSizes;  // the size asked of every write, in order
    bool isOpen() const { return open_; }

    bool create(const char* path) override;
    vx20::WriteResult write(const std::uint8_t* data, std::size_t size) override;
    void close() override;
    bool remove(const char* path) override;

  private:
    std::unique_ptr<vx20::OutputFile> file_ = vx20::platform::makeOutputFile();
    std::string path_;
    int writes_ = 0;
    bool open_ = false;
};

}  // namespace vx20::test
