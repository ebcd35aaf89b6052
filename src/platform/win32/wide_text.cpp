/*
 * Converts text between the program's UTF-8 and the UTF-16 that the W calls take, with one helper,
 * convertToWide, shared by every widening path. Each conversion calls that helper twice: first
 * with a null output to learn the unit count, then with an output to write the units. toWide and
 * WideText write into fixed buffers and hold one unit back for the terminator, while widen and
 * widePath size a string from the first count. narrow goes the other way in the same two steps,
 * and systemErrorText fetches the system's message in UTF-16 and narrows it.
 */
#include "platform/win32/wide_text.h"

#include <windows.h>

#include <iterator>
#include <limits>

namespace vx20::win32 {
namespace {

// The Win32 conversion calls take lengths as int, so a longer text cannot be passed in one call.
constexpr std::size_t largestText = static_cast<std::size_t>(std::numeric_limits<int>::max());

// The UTF-16 units of `text`, written to `out` when it is not null; -1 when `text` is not
// UTF-8 (with `strict`) or does not fit `room`.
int convertToWide(std::string_view text, bool strict, wchar_t* out, std::size_t room) {
    // The conversion calls report 0 as failure, so an empty text is answered here and converts to
    // an empty result rather than an error.
    if (text.empty()) {
        return 0;
    }
    if (text.size() > largestText) {
        return -1;
    }
    const DWORD flags = strict ? MB_ERR_INVALID_CHARS : 0;
    const int size = static_cast<int>(text.size());
    const int units = MultiByteToWideChar(CP_UTF8, flags, text.data(), size, nullptr, 0);
    // Zero units from the counting call is its failure, for example malformed bytes under
    // MB_ERR_INVALID_CHARS. The room check comes before any write, so `out` is never overrun.
    if (units <= 0 || (out != nullptr && static_cast<std::size_t>(units) > room)) {
        return -1;
    }
    if (out != nullptr) {
        MultiByteToWideChar(CP_UTF8, flags, text.data(), size, out, units);
    }
    return units;
}

}  // namespace

bool toWide(const char* text, wchar_t* out, std::size_t room) {
    if (room == 0) {
        return false;
    }
    out[0] = L'\0';
    // `text` must end with a zero byte; the view stops at the first one.
    const std::string_view view(text);
    // One unit is kept back for the terminator. With room 4, at most 3 units are converted and
    // out[3] takes L'\0'. The strict flag makes malformed UTF-8 fail instead of being replaced.
    const int units = convertToWide(view, true, out, room - 1);
    if (units < 0) {
        out[0] = L'\0';
        return false;
    }
    out[units] = L'\0';
    return true;
}

WideText::WideText(std::string_view text) {
    // The stack buffer is tried first, with room for the terminator. A text needing more than 1023
    // units returns -1 and goes to the heap instead.
    const int units = convertToWide(text, false, local_, localRoom - 1);
    if (units >= 0) {
        local_[units] = L'\0';
        return;
    }
    // c_str picks local_ whenever longer_ is empty, so local_ must hold an empty string here.
    local_[0] = L'\0';
    longer_ = widen(text);
    if (longer_.empty() && !text.empty()) {
        longer_ = L"\uFFFD";  // never empty where a text was given
    }
}

std::wstring widen(std::string_view text) {
    // Zero (an empty text) and -1 (too long for int) both give an empty string. Otherwise a string
    // of exactly the counted size is filled.
    const int units = convertToWide(text, false, nullptr, 0);
    if (units <= 0) {
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    convertToWide(text, false, wide.data(), wide.size());
    return wide;
}

bool widePath(std::string_view path, std::wstring& out) {
    out.clear();
    const int units = convertToWide(path, true, nullptr, 0);
    // A path that converts is still refused when it holds a zero byte, since the system would end
    // the name there; `out` stays cleared.
    if (units < 0 || path.find('\0') != std::string_view::npos) {
        return false;
    }
    out.assign(static_cast<std::size_t>(units), L'\0');
    convertToWide(path, true, out.data(), out.size());
    return true;
}

std::string narrow(std::wstring_view text) {
    if (text.empty() || text.size() > largestText) {
        return {};
    }
    const int units = static_cast<int>(text.size());
    // The first call counts bytes into a null buffer; the second fills a string of exactly that
    // size.
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), units, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) {
        return {};
    }
    std::string result(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), units, result.data(), bytes, nullptr, nullptr);
    return result;
}

// Counts a 4-byte sequence as two units (a surrogate pair) and any other lead or stray byte as
// one. "aé😀" with units 3: 'a' gives seen 1 and bytes 1, 'é' gives 2 and 3, the emoji gives 4 and
// 7, so the result is 7.
std::size_t utf8BytesOfUnits(std::string_view text, std::size_t units) {
    std::size_t bytes = 0;
    std::size_t seen = 0;
    while (bytes < text.size() && seen < units) {
        const auto lead = static_cast<unsigned char>(text[bytes]);
        std::size_t length = 1;
        if (lead >= 0xF0) {
            length = 4;  // two UTF-16 units
        } else if (lead >= 0xE0) {
            length = 3;
        } else if (lead >= 0xC0) {
            length = 2;
        }
        seen += length == 4 ? 2 : 1;
        bytes += length;
    }
    // A sequence cut off at the end can carry `bytes` past the text, so the result is clamped to
    // its size.
    return bytes < text.size() ? bytes : text.size();
}

std::string systemErrorText(unsigned long error) {
    // In the system's language, which may need any letter: taken in UTF-16.
    wchar_t text[512] = {};
    // Language 0 lets the system choose. The returned length excludes the terminator and is 0 on
    // failure, which gives an empty result and so the fallback text.
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, text, std::size(text), nullptr);
    std::string result = narrow(std::wstring_view(text, length));
    // "Access is denied.\r\n" becomes "Access is denied".
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r' ||
                               result.back() == ' ' || result.back() == '.')) {
        result.pop_back();
    }
    if (result.empty()) {
        result = "system error " + std::to_string(error);
    }
    return result;
}

}  // namespace vx20::win32
