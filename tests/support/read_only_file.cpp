#include "support/read_only_file.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace vx20::test {

namespace {
namespace fs = std::filesystem;

bool run(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

bool openableForWriting(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "r+b");
    if (file == nullptr) {
        return false;
    }
    std::fclose(file);
    return true;
}
}  // namespace

ReadOnlyFile::ReadOnlyFile(std::string path) : path_(std::move(path)) {
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                    ignored);
    if (!openableForWriting(path_)) {
        done_ = true;
        return;
    }
    // Root opens a read-only file all the same; the immutable attribute stops it.
    immutable_ = run("chattr +i '" + path_ + "' 2>/dev/null");
    done_ = immutable_ && !openableForWriting(path_);
}

ReadOnlyFile::~ReadOnlyFile() {
    // Undone, so that the temporary directory can be removed (a system that keeps
    // read-only files from being deleted needs the write permission back, too).
    if (immutable_) {
        run("chattr -i '" + path_ + "'");
    }
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_write, fs::perm_options::add, ignored);
}

}  // namespace vx20::test
