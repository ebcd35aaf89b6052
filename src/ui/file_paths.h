#pragma once
// Path rules of the file commands.

#include <string>

namespace vx20::ui {

// The longest path the transfers take (characters, without the terminator).
inline constexpr std::size_t longestPath = 259;

// The directory part of `path` with its trailing separator: "/data/img/" for
// "/data/img/box.dat", "/" for "/box.dat"; empty when there is none.
std::string directoryOf(const std::string& path);

// The file named on the command line as the upload opens it: a bare name (no "/") is
// taken in `workingDirectory`; anything else stands as given.
std::string commandLinePath(const std::string& argument, const std::string& workingDirectory);

}  // namespace vx20::ui
