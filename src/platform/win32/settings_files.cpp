// The settings' file calls on Windows: the wide (W) calls, with each UTF-8 path converted
// once, so that a settings file in a folder named in any letters (a profile named
// "Jürgen" or "Дмитрий", a working folder named "衛星") is read and written where it is.
// Failures come back in the system's own words.
#include <windows.h>

#include <string>

#include "platform/platform.h"
#include "platform/win32/wide_text.h"

namespace vx20 {
namespace {

using settings_files::PathKind;
using settings_files::ReadResult;

// The wide form of a UTF-8 path; false with the system's error for a bad name when it is
// not UTF-8, so that such a name is refused rather than turned into another.
bool widePathOf(const std::string& path, std::wstring& wide) {
    if (win32::widePath(path, wide)) {
        return true;
    }
    SetLastError(ERROR_INVALID_NAME);
    return false;
}

std::string lastReason() {
    return win32::systemErrorText(GetLastError());
}

// The attributes of what `path` names, or INVALID_FILE_ATTRIBUTES (GetLastError says why).
DWORD attributesOf(const std::string& path) {
    std::wstring wide;
    return widePathOf(path, wide) ? GetFileAttributesW(wide.c_str()) : INVALID_FILE_ATTRIBUTES;
}

bool isFolder(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

PathKind kindOf(const std::string& path) {
    const DWORD attributes = attributesOf(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? PathKind::Missing
                                                                              : PathKind::Other;
    }
    return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0 ? PathKind::File
                                                                                  : PathKind::Other;
}

ReadResult readWhole(const std::string& path) {
    std::wstring wide;
    if (!widePathOf(path, wide)) {
        return {std::nullopt, lastReason()};
    }
    if (isFolder(GetFileAttributesW(wide.c_str()))) {
        SetLastError(ERROR_ACCESS_DENIED);  // what opening a folder as a file gives
        return {std::nullopt, lastReason()};
    }
    const HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return {std::nullopt, lastReason()};
    }
    std::string text;
    char block[16384];
    DWORD got = 0;
    BOOL read = FALSE;
    while ((read = ReadFile(file, block, sizeof block, &got, nullptr)) && got > 0) {
        text.append(block, got);
    }
    const std::string reason = read ? std::string() : lastReason();
    CloseHandle(file);
    if (!read) {
        return {std::nullopt, reason};
    }
    return {std::move(text), {}};
}

std::string writeRefusal(const std::string& path) {
    std::wstring wide;
    if (!widePathOf(path, wide)) {
        return lastReason();
    }
    // Opened for writing as it stands: nothing in it changes.
    const HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return lastReason();
    }
    CloseHandle(file);
    return {};
}

enum class WriteOutcome { Written, CannotCreate, Failed };

struct WriteResult {
    WriteOutcome outcome;
    std::string reason;
};

WriteResult writeFile(const std::wstring& path, std::string_view text) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return {WriteOutcome::CannotCreate, lastReason()};
    }
    std::size_t done = 0;
    bool written = true;
    while (done < text.size()) {
        DWORD wrote = 0;
        const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 1u << 20));
        if (!WriteFile(file, text.data() + done, ask, &wrote, nullptr) || wrote == 0) {
            written = false;
            break;
        }
        done += wrote;
    }
    std::string reason = written ? std::string() : lastReason();
    if (!CloseHandle(file) && written) {
        written = false;
        reason = lastReason();
    }
    return {written ? WriteOutcome::Written : WriteOutcome::Failed, std::move(reason)};
}

// The file a link leads to, so that a write goes through the link; the path itself where
// it is no link (or leads nowhere).
std::wstring linkTarget(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return path;
    }
    const HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return path;
    }
    std::wstring target(32768, L'\0');
    const DWORD length =
        GetFinalPathNameByHandleW(file, target.data(), static_cast<DWORD>(target.size()), 0);
    CloseHandle(file);
    if (length == 0 || length >= target.size()) {
        return path;
    }
    target.resize(length);
    return target;
}

std::string replaceWhole(const std::string& path, std::string_view text) {
    std::wstring wide;
    if (!widePathOf(path, wide)) {
        return lastReason();
    }
    const std::wstring target = linkTarget(wide);
    const DWORD attributes = GetFileAttributesW(target.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;

    // Written beside it and moved over it, so that a failed write (a full disk) leaves the
    // old file whole. Where nothing can be made beside it, the file itself is rewritten.
    const std::wstring temporary = target + L".new";
    WriteResult written = writeFile(temporary, text);
    switch (written.outcome) {
        case WriteOutcome::Written:
            break;
        case WriteOutcome::CannotCreate:
            if (exists) {
                written = writeFile(target, text);
            }
            return written.reason;
        case WriteOutcome::Failed:
            DeleteFileW(temporary.c_str());
            return written.reason;
    }
    if (exists) {
        SetFileAttributesW(temporary.c_str(), attributes);  // what the old file was, kept
    }
    if (!MoveFileExW(temporary.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const std::string reason = lastReason();
        DeleteFileW(temporary.c_str());
        return reason;
    }
    return {};
}

std::string makeFolders(const std::string& folder) {
    std::wstring wide;
    if (!widePathOf(folder, wide)) {
        return lastReason();
    }
    // Each folder on the way, from the top: those that are there already (the drive among
    // them) refuse harmlessly.
    DWORD lastError = ERROR_SUCCESS;
    for (std::size_t at = wide.find_first_of(L"\\/", 1); at != std::wstring::npos;
         at = wide.find_first_of(L"\\/", at + 1)) {
        const std::wstring upper = wide.substr(0, at);
        if (!upper.empty() && upper.back() != L':' &&
            !isFolder(GetFileAttributesW(upper.c_str()))) {
            CreateDirectoryW(upper.c_str(), nullptr);
        }
    }
    if (!CreateDirectoryW(wide.c_str(), nullptr)) {
        lastError = GetLastError();
    }
    if (isFolder(GetFileAttributesW(wide.c_str()))) {
        return {};
    }
    return win32::systemErrorText(lastError == ERROR_ALREADY_EXISTS ? ERROR_DIRECTORY : lastError);
}

constexpr settings_files::Calls wideCalls{kindOf, readWhole, writeRefusal, replaceWhole,
                                          makeFolders};

}  // namespace

const settings_files::Calls& platform::settingsFileCalls() {
    return wideCalls;
}

}  // namespace vx20
