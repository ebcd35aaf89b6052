#include "settings/ini_file.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "settings/ascii_case.h"
#include "settings/settings_files.h"

namespace vx20::ini {
namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";  // UTF-8 mark some editors write

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && isBlank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

std::string_view unquote(std::string_view s) {
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front()) {
        return s.substr(1, s.size() - 2);
    }
    return s;
}

// `value` as it is written after '=': in double quotes when reading would otherwise
// change it (blanks at either end, or quotes of its own around it), so that what is
// written reads back the same.
std::string storedForm(std::string_view value) {
    if (unquote(trim(value)) == value) {
        return std::string(value);
    }
    return "\"" + std::string(value) + "\"";
}

enum class LineKind { Other, Section, Key };

// One line of the text: where it starts, where its content ends (before "\r\n" or "\n")
// and where the next line starts; and what it holds.
struct Line {
    std::size_t begin = 0;
    std::size_t contentEnd = 0;
    std::size_t end = 0;
    LineKind kind = LineKind::Other;
    std::string_view name;       // section name or key, trimmed
    std::size_t valueBegin = 0;  // Key: first character after '=' and its blanks
};

Line classify(std::string_view text, std::size_t begin, std::size_t contentEnd, std::size_t end) {
    Line line{begin, contentEnd, end, LineKind::Other, {}, 0};
    const std::string_view content = text.substr(begin, contentEnd - begin);
    const std::string_view trimmed = trim(content);
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#') {
        return line;
    }
    if (trimmed.front() == '[') {
        const std::string_view inner = trimmed.substr(1);
        line.kind = LineKind::Section;
        line.name = trim(inner.substr(0, inner.find(']')));
        return line;
    }
    const std::size_t equals = content.find('=');
    if (equals == std::string_view::npos) {
        return line;
    }
    line.name = trim(content.substr(0, equals));
    if (line.name.empty()) {
        return line;
    }
    line.kind = LineKind::Key;
    std::size_t valueBegin = begin + equals + 1;
    while (valueBegin < contentEnd && isBlank(text[valueBegin])) {
        ++valueBegin;
    }
    line.valueBegin = valueBegin;
    return line;
}

std::vector<Line> splitLines(std::string_view text) {
    std::vector<Line> lines;
    std::size_t pos =
        text.substr(0, byteOrderMark.size()) == byteOrderMark ? byteOrderMark.size() : 0;
    while (pos < text.size()) {
        const std::size_t newline = text.find('\n', pos);
        const std::size_t end = newline == std::string_view::npos ? text.size() : newline + 1;
        std::size_t contentEnd = newline == std::string_view::npos ? text.size() : newline;
        if (contentEnd > pos && text[contentEnd - 1] == '\r') {
            --contentEnd;
        }
        lines.push_back(classify(text, pos, contentEnd, end));
        pos = end;
    }
    return lines;
}

// The key's line in the section (the first one), and the line after which a missing key
// is added: the last key line of the section's last block, or that block's section line.
struct Place {
    const Line* keyLine = nullptr;
    const Line* insertAfter = nullptr;
};

Place locate(const std::vector<Line>& lines, std::string_view section, std::string_view key) {
    Place place;
    bool inSection = false;
    for (const Line& line : lines) {
        if (line.kind == LineKind::Section) {
            inSection = equalIgnoringAsciiCase(line.name, section);
            if (inSection) {
                place.insertAfter = &line;
            }
        } else if (inSection && line.kind == LineKind::Key) {
            place.insertAfter = &line;
            if (place.keyLine == nullptr && equalIgnoringAsciiCase(line.name, key)) {
                place.keyLine = &line;
            }
        }
    }
    return place;
}

std::string_view lineEnding(std::string_view text) {
    const std::size_t newline = text.find('\n');
    if (newline != std::string_view::npos && newline > 0 && text[newline - 1] == '\r') {
        return "\r\n";
    }
    return "\n";
}

// What ends the text's last line before a line is added after it: nothing when it ends
// with "\n" (or there is no text); "\n" when it ends with a CR alone, which the reader
// already takes as the line's ending; else the file's line ending.
std::string_view lastLineCompletion(std::string_view text, std::string_view eol) {
    if (text.empty() || text.back() == '\n') {
        return {};
    }
    return text.back() == '\r' ? std::string_view("\n") : eol;
}

std::optional<std::string> readFile(const std::string& path) {
    return settings_files::readWhole(path).text;
}

bool breaksLines(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

bool isUsableKey(std::string_view key) {
    const std::string_view trimmed = trim(key);
    return !trimmed.empty() && !breaksLines(key) && key.find('=') == std::string_view::npos &&
           trimmed.front() != '[' && trimmed.front() != ';' && trimmed.front() != '#';
}

bool isUsableSection(std::string_view section) {
    return !trim(section).empty() && !breaksLines(section) &&
           section.find(']') == std::string_view::npos;
}

}  // namespace

std::optional<std::string> findValue(std::string_view text, std::string_view section,
                                     std::string_view key) {
    const std::vector<Line> lines = splitLines(text);
    const Place place = locate(lines, trim(section), trim(key));
    if (place.keyLine == nullptr) {
        return std::nullopt;
    }
    const Line& line = *place.keyLine;
    const std::string_view value =
        trim(text.substr(line.valueBegin, line.contentEnd - line.valueBegin));
    return std::string(unquote(value));
}

std::string withValue(std::string_view text, std::string_view section, std::string_view key,
                      std::string_view value) {
    const std::vector<Line> lines = splitLines(text);
    const Place place = locate(lines, trim(section), trim(key));
    const std::string_view eol = lineEnding(text);
    std::string result;
    result.reserve(text.size() + key.size() + value.size() + section.size() + 8);
    if (place.keyLine != nullptr) {
        // Keep everything up to the value (blanks, key spelling, '=' and the blanks after
        // it) and everything from the line ending on.
        result.append(text.substr(0, place.keyLine->valueBegin));
        result.append(storedForm(value));
        result.append(text.substr(place.keyLine->contentEnd));
        return result;
    }
    const std::string keyLine = std::string(trim(key)) + "=" + storedForm(value);
    if (place.insertAfter != nullptr) {
        const Line& after = *place.insertAfter;
        result.append(text.substr(0, after.end));
        if (after.end == text.size()) {  // the file's last line, perhaps without an ending
            result.append(lastLineCompletion(text, eol));
        }
        result.append(keyLine).append(eol);
        result.append(text.substr(after.end));
        return result;
    }
    result.append(text);
    result.append(lastLineCompletion(text, eol));
    result.append("[").append(trim(section)).append("]").append(eol);
    result.append(keyLine).append(eol);
    return result;
}

std::int32_t parseDecimal(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && isBlank(text[pos])) {
        ++pos;
    }
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t magnitude = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        magnitude = std::min<std::int64_t>(magnitude * 10 + (text[pos] - '0'), limit);
    }
    const std::int64_t number = negative ? -magnitude : std::min(magnitude, limit - 1);
    return static_cast<std::int32_t>(number);
}

std::string readText(const std::string& path, std::string_view section, std::string_view key,
                     std::string_view defaultValue, std::size_t longest) {
    const std::optional<std::string> text = readFile(path);
    std::optional<std::string> value;
    if (text) {
        value = findValue(*text, section, key);
    }
    std::string result = value ? std::move(*value) : std::string(defaultValue);
    if (result.size() > longest) {
        result.resize(longest);
    }
    return result;
}

std::int32_t readInt(const std::string& path, std::string_view section, std::string_view key,
                     std::int32_t defaultValue) {
    const std::optional<std::string> text = readFile(path);
    if (!text) {
        return defaultValue;
    }
    const std::optional<std::string> value = findValue(*text, section, key);
    return value ? parseDecimal(*value) : defaultValue;
}

WriteStatus writeValues(const std::string& path, std::string_view section,
                        const std::vector<KeyValue>& values) {
    if (!isUsableSection(section)) {
        return {false, "the section name cannot be written"};
    }
    for (const KeyValue& pair : values) {
        if (!isUsableKey(pair.key) || breaksLines(pair.value)) {
            return {false, "the value cannot be held on one line"};
        }
    }
    std::string text;
    if (settings_files::kindOf(path) != settings_files::PathKind::Missing) {
        // A file that is there must be read, and may be written: a read-only file stays as
        // it is, even where its folder would let a new one take its place.
        settings_files::ReadResult read = settings_files::readWhole(path);
        if (!read.text) {
            return {false, std::move(read.reason)};
        }
        if (std::string refusal = settings_files::writeRefusal(path); !refusal.empty()) {
            return {false, std::move(refusal)};
        }
        text = std::move(*read.text);
    }
    for (const KeyValue& pair : values) {
        text = withValue(text, section, pair.key, pair.value);
    }
    std::string failure = settings_files::replaceWhole(path, text);
    if (!failure.empty()) {
        return {false, std::move(failure)};
    }
    return {true, {}};
}

WriteStatus writeText(const std::string& path, std::string_view section, std::string_view key,
                      std::string_view value) {
    return writeValues(path, section, {{key, value}});
}

}  // namespace vx20::ini
