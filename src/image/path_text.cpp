/*
 * Steps through a path one UTF-8 character at a time. characterBytes sizes one character,
 * characterCount steps by it to the end, and offsetOfLastCharacters steps again to find where the
 * last few characters begin. An invalid byte is one character, so every step advances at least one
 * byte.
 */
#include "image/path_text.h"

namespace vx20 {

namespace {

bool isContinuation(unsigned char byte, unsigned char low = 0x80, unsigned char high = 0xBF) {
    return byte >= low && byte <= high;
}

}  // namespace

std::size_t characterBytes(const char* text, std::size_t left) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const unsigned char lead = bytes[0];
    // The second byte's range, which rules out over-long forms, surrogates and values
    // beyond U+10FFFF; every later byte is 80..BF.
    std::size_t length = 1;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // C0, C1, F5 to FF and stray continuation bytes match no branch and stay one byte long.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // Example: E0 80 80 is refused because 80 is below A0; ED A0 80, a surrogate, because A0
        // is above 9F.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    }
    // Tested in this order so the second byte is read only when the sequence fits in `left`.
    if (length == 1 || left < length || !isContinuation(bytes[1], low, high)) {
        return 1;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (!isContinuation(bytes[i])) {
            return 1;
        }
    }
    return length;
}

std::size_t characterCount(const char* text, std::size_t bytes) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < bytes; at += characterBytes(text + at, bytes - at)) {
        ++count;
    }
    return count;
}

std::size_t offsetOfLastCharacters(const char* text, std::size_t bytes, std::size_t characters) {
    const std::size_t count = characterCount(text, bytes);
    if (count <= characters) {
        return 0;
    }
    std::size_t at = 0;
    // Example: "set.urt" has 7 characters; skipping 7 - 3 = 4 of them gives offset 4, where "urt"
    // starts.
    for (std::size_t skipped = 0; skipped < count - characters; ++skipped) {
        at += characterBytes(text + at, bytes - at);
    }
    return at;
}

}  // namespace vx20
