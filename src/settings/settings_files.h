#pragma once
// Every file system call the settings make: reading a settings file whole, writing one
// beside it and moving it over, making the settings folder, and asking what a path holds.
// Kept in one place so that a system whose narrow paths are not UTF-8 routes them all
// through calls of its own: the standard library's serve by default, and Windows, whose
// narrow paths go through the ANSI code page, puts its wide calls in their place
// (useCalls). Each failure comes back with the system's own words for it ("Permission
// denied"). Standard library only.

#include <optional>
#include <string>
#include <string_view>

namespace vx20::settings_files {

// What a path holds.
enum class PathKind {
    Missing,  // nothing there
    File,     // a regular file (or a link to one)
    Other,    // a folder, a device, or something that cannot be looked at
};

PathKind kindOf(const std::string& path);

// A file read whole: its bytes, or why it could not be read.
struct ReadResult {
    std::optional<std::string> text;
    std::string reason;  // set when text is absent
};

ReadResult readWhole(const std::string& path);

// Why `path` cannot be opened for writing as it stands (without changing it), or "" when
// it can. A read-only file is refused here even where its folder would let a new file
// replace it.
std::string writeRefusal(const std::string& path);

// Writes `text` to `path` through a file beside it that is then moved over it, so that a
// failed write (a full disk) leaves the old file whole; the old file's permissions are
// kept, and a symbolic link is written through. Where no file can be made beside it (a
// folder that is not writable holding a file that is), the file itself is rewritten.
// Returns "" when written, else why not.
std::string replaceWhole(const std::string& path, std::string_view text);

// Makes `folder` and the folders above it that are missing. "" when it is there now,
// else why not.
std::string makeFolders(const std::string& folder);

// The calls above, as one set.
struct Calls {
    PathKind (*kindOf)(const std::string& path);
    ReadResult (*readWhole)(const std::string& path);
    std::string (*writeRefusal)(const std::string& path);
    std::string (*replaceWhole)(const std::string& path, std::string_view text);
    std::string (*makeFolders)(const std::string& folder);
};

// The standard library's set, which the calls above use unless told otherwise.
const Calls& standardCalls();

// Puts `calls` under every settings file call of the process from now on. A program sets
// it once, at its start, before any settings are read.
void useCalls(const Calls& calls);

}  // namespace vx20::settings_files
