#pragma once
// Reading and writing INI profile files ("[section]" lines, then "key=value" lines), the
// way the settings use them. Standard library only.
//
// The text rules, the same for reading and writing:
// - Section and key names are matched without regard to ASCII letter case.
// - Blanks (spaces and tabs) around a section name, a key and a value are trimmed. One
//   pair of matching double or single quotes around the whole value is removed; a write
//   puts a value in double quotes when it would not read back the same without them
//   (blanks at its ends, or quotes of its own around it).
// - A line whose first non-blank character is ';' or '#' is a comment. A ';' later in a
//   line is part of the value (no trailing comments), so "C:\a;b" stays whole.
// - Lines before the first section line, lines without '=', and lines with an empty key
//   belong to no key and are left alone.
// - A key given twice in a section: the first one counts, for reading and for writing.
//   A section given twice: its blocks count as one section, in file order.
// - Line endings: "\n" and "\r\n" are both read. A write keeps every line it does not
//   change byte for byte, line ending included; a line it adds takes the ending of the
//   file's first line ("\n" for a new file). A UTF-8 byte order mark at the start is kept
//   and not taken as part of the first line.
// - A read loads the file at each call (no cache), so a change made by hand is seen by
//   the next read.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx20::ini {

// --- On INI text ---------------------------------------------------------------------

// The value of `key` in `section` of `text`, trimmed and unquoted; none when the section
// or the key is absent. A key present with nothing after '=' gives "".
std::optional<std::string> findValue(std::string_view text, std::string_view section,
                                     std::string_view key);

// `text` with `key` of `section` set to `value`: the key's line replaced in place (its
// leading blanks and key spelling kept), or the key added after the last key line of the
// section's last block, or the section added at the end of the text. Every other line is
// kept byte for byte.
std::string withValue(std::string_view text, std::string_view section, std::string_view key,
                      std::string_view value);

// The decimal rule of integer settings: leading blanks skipped, an optional sign, then
// decimal digits up to the first other character; 0 when there is no digit. A number
// beyond the 32-bit range is held at the nearest end of that range.
std::int32_t parseDecimal(std::string_view text);

// --- On INI files --------------------------------------------------------------------

// The value of `key`, cut to its first `longest` characters; `defaultValue` (also cut)
// when the file, the section or the key is absent.
std::string readText(const std::string& path, std::string_view section, std::string_view key,
                     std::string_view defaultValue, std::size_t longest);

// The value of `key` by the decimal rule; `defaultValue` when the file, the section or
// the key is absent. A present key without digits gives 0.
std::int32_t readInt(const std::string& path, std::string_view section, std::string_view key,
                     std::int32_t defaultValue);

// What a write did: `written`, or why not in `reason`: the system's own words for a file
// that could not be read or written ("Permission denied", "No space left on device"), or
// ours for a key or value the file cannot hold.
struct WriteStatus {
    bool written = false;
    std::string reason;
    explicit operator bool() const { return written; }
};

struct KeyValue {
    std::string_view key;
    std::string_view value;
};

// Sets each key of `section` in the file, in order, in one write, creating the file when it
// is absent. The new text is written beside the file and moved over it, so a failed write
// (full disk) leaves the old file whole; the file's permissions are kept, and a symbolic
// link is written through. Nothing is written when the file cannot be read, is read-only,
// or a key or value would break the line structure (a line break in either, or a key that
// is empty, holds '=', or starts with '[', ';' or '#').
[[nodiscard]] WriteStatus writeValues(const std::string& path, std::string_view section,
                                      const std::vector<KeyValue>& values);

// writeValues with one key.
[[nodiscard]] WriteStatus writeText(const std::string& path, std::string_view section,
                                    std::string_view key, std::string_view value);

}  // namespace vx20::ini
