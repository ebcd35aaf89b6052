#include "support/read_only_file.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace vx20::test {

namespace {
bool run(const std::string& command) {
    return std::system(command.c_str()) == 0;
}
}  // namespace

ReadOnlyFile::ReadOnlyFile(std::string path) : path_(std::move(path)) {
    if (geteuid() != 0) {
        namespace fs = std::filesystem;
        fs::permissions(path_,
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        done_ = true;
        return;
    }
    immutable_ = run("chattr +i '" + path_ + "' 2>/dev/null");
    done_ = immutable_;
}

ReadOnlyFile::~ReadOnlyFile() {
    // Undone, so that the temporary directory can be removed.
    if (immutable_) {
        run("chattr -i '" + path_ + "'");
    }
}

}  // namespace vx20::test
