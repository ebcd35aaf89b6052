#pragma once
// Makes a file impossible to open for writing for as long as the object lives: read-only
// permissions (0444, or the read-only attribute on Windows); where that does not stop
// the opener (root ignores file modes) the immutable attribute (chattr +i), where the file
// system has it. done() says whether the file is now refused for writing.

#include <string>

namespace vx20::test {

class ReadOnlyFile {
  public:
    explicit ReadOnlyFile(std::string path);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    bool done() const { return done_; }

    // Why a test that needs a read-only file cannot run here.
    static constexpr const char* skipReason =
        "running as root and chattr +i is refused here: root opens a 0444 file for writing, "
        "so no read-only file can be made";

  private:
    std::string path_;
    bool immutable_ = false;
    bool done_ = false;
};

}  // namespace vx20::test
