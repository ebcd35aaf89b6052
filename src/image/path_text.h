#pragma once
// Paths are UTF-8 text, and their limit counts characters, not bytes: a path of 259
// characters may take up to four bytes for each. A byte that is not part of a UTF-8
// sequence (a name in another encoding, which POSIX allows) counts as one character of
// its own, so that every path has a length and a stem.

#include <cstddef>

namespace vx20 {

// The bytes of the character that starts at `text`, of `left` bytes: 1 to 4 for a UTF-8
// sequence, 1 for a byte that is not part of one. `left` must be at least 1.
std::size_t characterBytes(const char* text, std::size_t left);

// The characters of the first `bytes` bytes of `text`.
std::size_t characterCount(const char* text, std::size_t bytes);

// Where the last `characters` characters of the first `bytes` bytes of `text` begin: the
// byte offset, or 0 when there are no more than that.
std::size_t offsetOfLastCharacters(const char* text, std::size_t bytes, std::size_t characters);

}  // namespace vx20
