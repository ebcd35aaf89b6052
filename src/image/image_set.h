#pragma once
// The names and the index file of an image set: the index file at the chosen path, and
// the five partition files beside it, named by putting "ur1".."ur5" in place of the
// path's last three characters (characters, so that a letter of several bytes is never
// cut in two).

#include <array>

#include "format/frame.h"
#include "format/partition.h"
#include "image/output_file.h"

namespace vx20 {

using PathBuffer = std::array<char, pathBufferSize>;

inline constexpr std::size_t shortestPath = 3;  // the suffix replaces 3 characters
inline constexpr std::size_t longestPath = longestPathCharacters;  // 259 characters

// True when `path` is 3 to 259 characters long (characters, not bytes: see path_text.h),
// so that its partition file names exist and fit a path buffer.
bool isImageSetPath(const char* path);

// The partition file name of `partition`: the path's stem followed by the suffix, in
// `name`. Returns false (and leaves `name` empty) when the path is not an image set path.
bool partitionFileName(const char* path, Partition partition, PathBuffer& name);

// Why the index file could not be written.
enum class IndexProblem : std::uint8_t {
    None,
    BadPath,         // not an image set path (see isImageSetPath)
    NotCreated,      // the file could not be created
    WriteFailed,     // a line's write failed
    WrongByteCount,  // a line's write took fewer bytes than it was given
};

// Creates the index file at `path` and writes its five lines, stem + "urN" + line feed,
// one write each, up to the first that goes wrong. The file is left open for the caller to
// close, so that a failure can be told while the file is as it was left.
IndexProblem writeImageSetIndex(OutputFile& file, const char* path);

}  // namespace vx20
