#pragma once
// A fresh directory under the system's temporary directory, removed with everything in it
// when the object goes. Tests write their files here, never into the source tree.

#include <filesystem>
#include <string>

namespace vx20::test {

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The path of `name` inside the directory.
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    // Writes `text` to `name` byte for byte; returns the file's path.
    std::string write(const std::string& name, const std::string& text) const;
    // The whole content of `name`, or "" when it cannot be read.
    std::string read(const std::string& name) const;

  private:
    std::filesystem::path path_;
};

// Changes the working directory for its lifetime and goes back to the old one after.
class ScopedWorkingDirectory {
  public:
    explicit ScopedWorkingDirectory(const std::filesystem::path& directory);
    ~ScopedWorkingDirectory();
    ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
    ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;

  private:
    std::filesystem::path previous_;
};

}  // namespace vx20::test
