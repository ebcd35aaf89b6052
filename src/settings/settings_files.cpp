#include "settings/settings_files.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace vx20::settings_files {
namespace {

namespace fs = std::filesystem;

// A path of UTF-8 text as the standard library takes it: through char8_t, which it turns
// into the system's own form exactly (bytes on POSIX, UTF-16 on Windows), where a plain
// string would go through a code page there.
fs::path pathOf(const std::string& text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

// The system's words for an errno value; a failure that left none set is still a failure.
std::string reasonOf(int error) {
    return error != 0 ? std::generic_category().message(error) : std::string("unknown error");
}

// The portable condition of an error code, so that a system's own code numbers read as the
// usual words.
std::string reasonOf(const std::error_code& error) {
    return error.default_error_condition().message();
}

enum class WriteOutcome { Written, CannotCreate, Failed };

struct WriteResult {
    WriteOutcome outcome;
    std::string reason;
};

WriteResult writeFile(const fs::path& path, std::string_view text) {
    errno = 0;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        return {WriteOutcome::CannotCreate, reasonOf(errno)};
    }
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) {
        return {WriteOutcome::Failed, reasonOf(errno)};
    }
    return {WriteOutcome::Written, {}};
}

PathKind standardKindOf(const std::string& path) {
    std::error_code error;
    const fs::file_status status = fs::status(pathOf(path), error);
    if (status.type() == fs::file_type::not_found) {
        return PathKind::Missing;
    }
    return status.type() == fs::file_type::regular ? PathKind::File : PathKind::Other;
}

ReadResult standardReadWhole(const std::string& path) {
    std::error_code error;
    if (fs::is_directory(pathOf(path), error)) {
        return {std::nullopt, reasonOf(EISDIR)};
    }
    errno = 0;
    std::ifstream in(pathOf(path), std::ios::binary);
    if (!in) {
        return {std::nullopt, reasonOf(errno)};
    }
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        return {std::nullopt, reasonOf(errno)};
    }
    return {std::move(text), {}};
}

std::string standardWriteRefusal(const std::string& path) {
    errno = 0;
    // Opened for appending, so nothing in it changes.
    std::ofstream out(pathOf(path), std::ios::binary | std::ios::app);
    return out ? std::string() : reasonOf(errno);
}

std::string standardReplaceWhole(const std::string& path, std::string_view text) {
    std::error_code error;
    fs::path target = pathOf(path);
    if (fs::is_symlink(target, error)) {
        const fs::path resolved = fs::weakly_canonical(target, error);
        if (!error) {
            target = resolved;
        }
    }
    const bool exists = fs::exists(target, error);

    fs::path temporary = target;
    temporary += ".new";
    WriteResult written = writeFile(temporary, text);
    switch (written.outcome) {
        case WriteOutcome::Written:
            break;
        case WriteOutcome::CannotCreate:
            // No file can be made beside it: write the file itself, when it is there.
            if (exists) {
                written = writeFile(target, text);
            }
            return written.reason;
        case WriteOutcome::Failed:
            fs::remove(temporary, error);
            return written.reason;
    }
    if (exists) {
        const fs::perms mode = fs::status(target, error).permissions();
        if (!error) {
            fs::permissions(temporary, mode, error);
        }
    }
    fs::rename(temporary, target, error);
    if (error) {
        const std::string reason = reasonOf(error);
        fs::remove(temporary, error);
        return reason;
    }
    return {};
}

std::string standardMakeFolders(const std::string& folder) {
    std::error_code error;
    fs::create_directories(pathOf(folder), error);
    if (error) {
        return reasonOf(error);
    }
    // create_directories says nothing when a file of that name is in the way.
    if (!fs::is_directory(pathOf(folder), error)) {
        return reasonOf(ENOTDIR);
    }
    return {};
}

constexpr Calls standardSet{standardKindOf, standardReadWhole, standardWriteRefusal,
                            standardReplaceWhole, standardMakeFolders};
const Calls* callsInUse = &standardSet;

}  // namespace

const Calls& standardCalls() {
    return standardSet;
}

void useCalls(const Calls& calls) {
    callsInUse = &calls;
}

PathKind kindOf(const std::string& path) {
    return callsInUse->kindOf(path);
}

ReadResult readWhole(const std::string& path) {
    return callsInUse->readWhole(path);
}

std::string writeRefusal(const std::string& path) {
    return callsInUse->writeRefusal(path);
}

std::string replaceWhole(const std::string& path, std::string_view text) {
    return callsInUse->replaceWhole(path, text);
}

std::string makeFolders(const std::string& folder) {
    return callsInUse->makeFolders(folder);
}

}  // namespace vx20::settings_files
