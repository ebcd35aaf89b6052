#pragma once
// Text is UTF-8 everywhere in the program; Windows takes names and shown texts in UTF-16
// through its W calls. This is the one place where the two meet: every path, argument,
// dialog text and console line is converted here on its way across.

#include <cstddef>
#include <string>
#include <string_view>

namespace vx20::win32 {

// `text` (UTF-8) as UTF-16, with the terminator, in `out` of `room` units, without
// allocating (a transfer opens its files while the port is open). False, with `out`
// empty, when it does not fit or is not UTF-8: a name that cannot be converted exactly
// must not reach the system as another name.
bool toWide(const char* text, wchar_t* out, std::size_t room);

// The same, allocating: for texts that are not bound by a transfer. Bytes that are not
// UTF-8 become U+FFFD, as a shown text may carry them (the user's own config.ini).
std::wstring widen(std::string_view text);

// A shown text in the system's form for one call: converted on the stack when it fits,
// since a transfer sets its texts while the port is open, when nothing is allocated; a
// longer one on the heap. Bytes that are not UTF-8 become U+FFFD.
class WideText {
  public:
    explicit WideText(std::string_view text);
    WideText(const WideText&) = delete;
    WideText& operator=(const WideText&) = delete;
    const wchar_t* c_str() const { return longer_.empty() ? local_ : longer_.c_str(); }

  private:
    static constexpr std::size_t localRoom = 1024;
    wchar_t local_[localRoom];
    std::wstring longer_;
};

// UTF-16 from the system as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string narrow(std::wstring_view text);

// A path as the system must receive it: like toWide, but into a string. Nothing when
// `path` is not UTF-8 (an exact name or none).
bool widePath(std::string_view path, std::wstring& out);

// The system's text for an error code (GetLastError()), in UTF-8, without the closing line
// break or full stop.
std::string systemErrorText(unsigned long error);

// The count of UTF-8 bytes that the first `units` UTF-16 units of `text` (UTF-8) make.
std::size_t utf8BytesOfUnits(std::string_view text, std::size_t units);

}  // namespace vx20::win32
