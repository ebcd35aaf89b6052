/*
 * Creates a scratch directory with a random, unused name under the system temporary directory and
 * removes it with all its contents on destruction. Its whole-file read and write work in binary
 * mode. A second scoped type switches the process working directory and switches it back when it
 * goes.
 */
#include "support/temp_dir.h"

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

namespace vx20::test {

namespace {
// Cap on random names drawn before giving up.
constexpr int namesTried = 100;
}  // namespace

// A random name that no other test (nor another run at the same time) has taken:
// create_directory makes it only where nothing of that name exists yet.
TempDir::TempDir() {
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < namesTried; ++attempt) {
        const std::filesystem::path candidate = base / ("vx20-test-" + std::to_string(random()));
        std::error_code error;
        // A name already taken returns false without an error, so the loop draws again.
        if (std::filesystem::create_directory(candidate, error)) {
            path_ = candidate;
            return;
        }
        // Any reported error stops the search at once rather than drawing another name.
        if (error) {
            throw std::system_error(error, "cannot create a directory in " + base.string());
        }
    }
    throw std::runtime_error("no free temporary directory name in " + base.string());
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing; a failed removal is silently
    // left behind.
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::write(const std::string& name, const std::string& text) const {
    const std::string target = file(name);
    // trunc drops any earlier content; binary keeps bytes such as "\r\n" unchanged on Windows.
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // One check after the write catches both a failed open and a failed write.
    if (!out) {
        throw std::runtime_error("cannot write " + target);
    }
    return target;
}

std::string TempDir::read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    // A missing or unreadable file leaves the stream failed, so the iterators meet at once and the
    // result is empty.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ScopedWorkingDirectory::ScopedWorkingDirectory(const std::filesystem::path& directory)
    : previous_(std::filesystem::current_path()) {
    // previous_ is captured first; if this call throws, no destructor runs and nothing needs
    // restoring.
    std::filesystem::current_path(directory);
}

ScopedWorkingDirectory::~ScopedWorkingDirectory() {
    std::error_code ignored;
    // The non-throwing overload, for the same reason as in ~TempDir.
    std::filesystem::current_path(previous_, ignored);
}

}  // namespace vx20::test
