/*
 * Checks how characterBytes walks a text: a well-formed UTF-8 sequence counts as one character,
 * and any other byte is a character of its own. Over-long forms, surrogates, values past U+10FFFF
 * and cut-off sequences all fall apart into single bytes. characterCount must agree with that
 * walk. offsetOfLastCharacters must return the byte where the last n characters start.
 */
#include "image/path_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vx20 {
namespace {

// How many bytes each character of a text takes, as characterBytes walks it.
std::vector<std::size_t> walk(const std::string& text) {
    // Relies on characterBytes returning at least 1, or the loop would not move on.
    std::vector<std::size_t> lengths;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = characterBytes(text.data() + at, text.size() - at);
        lengths.push_back(length);
        at += length;
    }
    return lengths;
}

TEST(PathText, EachUtf8SequenceIsOneCharacterAndEveryOtherByteOneOfItsOwn) {
    const struct {
        const char* name;
        std::string text;
        std::vector<std::size_t> lengths;
    } cases[] = {
        {"ASCII", "ab", {1, 1}},
        {"two bytes: ü", "\xC3\xBC", {2}},
        {"three bytes: – and CJK", "\xE2\x80\x93\xE8\xA1\x9B", {3, 3}},
        {"four bytes: an emoji outside the basic plane", "\xF0\x9F\x9B\xB0", {4}},
        {"Latin-1 é, not UTF-8", "caf\xE9", {1, 1, 1, 1}},
        {"a lone continuation byte", "\x80x", {1, 1}},
        {"cut short at the end", "a\xE2\x80", {1, 1, 1}},
        {"over-long form of /", "\xC0\xAF", {1, 1}},
        {"over-long three bytes", "\xE0\x80\xAF", {1, 1, 1}},
        {"a surrogate", "\xED\xA0\x80", {1, 1, 1}},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", {1, 1, 1, 1}},
        {"the last code point", "\xF4\x8F\xBF\xBF", {4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(walk(c.text), c.lengths);
        EXPECT_EQ(characterCount(c.text.data(), c.text.size()), c.lengths.size());
    }
}

TEST(PathText, TheLastCharactersBeginWhereTheirFirstByteIs) {
    // Ten bytes, six characters: b, o, x, ü (2 bytes), the emoji (4 bytes), z.
    const std::string text = "box\xC3\xBC\xF0\x9F\x9B\xB0z";  // b o x ü 🛰 z
    EXPECT_EQ(offsetOfLastCharacters(text.data(), text.size(), 1), text.size() - 1);
    // The last three characters (ü, emoji, z) start at byte 3. Asking for six or more gives 0, and
    // so does an empty text.
    EXPECT_EQ(offsetOfLastCharacters(text.data(), text.size(), 3), 3u);
    EXPECT_EQ(offsetOfLastCharacters(text.data(), text.size(), 6), 0u);
    EXPECT_EQ(offsetOfLastCharacters(text.data(), text.size(), 7), 0u);
    EXPECT_EQ(offsetOfLastCharacters(text.data(), 0, 3), 0u);
}

}  // namespace
}  // namespace vx20
