#pragma once
// The names and the index file of an image set: the index file at the chosen path, and
// the five partition files beside it, named by putting "ur1".."ur5" in place of the
// path's last three characters (characters, so that a letter of several bytes is never
// cut in two).

#include <array>

#include "image/output_file.h"
#include "protocol/frame.h"
#include "protocol/partition.h"
#include "transfer/transfer_window.h"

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

// Creates the index file at `path` and writes its five lines, stem + "urN" + line feed,
// one write each. Returns 0 when all five are written, 1 after a message.
int writeImageSetIndex(TransferWindow& window, OutputFile& file, const char* path);

}  // namespace vx20
