#include "platform/win32/files.h"

#include <windows.h>

#include <algorithm>
#include <iterator>
#include <limits>

#include "platform/platform.h"
#include "platform/win32/wide_text.h"

namespace vx20 {
namespace {

// Room for a path in UTF-16 units, terminator included: more than any path the program
// makes (a settings file in a deep working folder among them), on the stack, since
// the files of a transfer are opened while the port is open.
constexpr std::size_t widePathRoom = 4096;
using WidePath = wchar_t[widePathRoom];

// The path in the system's form; false, with the error a missing file gives, when it is
// not UTF-8 or too long to be any file's name.
bool systemPath(const char* path, WidePath& wide) {
    if (win32::toWide(path, wide, widePathRoom)) {
        return true;
    }
    SetLastError(ERROR_INVALID_NAME);
    return false;
}

// A single ReadFile or WriteFile moves at most this much.
constexpr std::size_t largestTransfer = std::numeric_limits<DWORD>::max();

HANDLE asHandle(void* handle) {
    return static_cast<HANDLE>(handle);
}

// Null for a failed open, so that "closed" has one value.
void* handleOrNull(HANDLE handle) {
    return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

void closeHandle(void*& handle) {
    if (handle != nullptr) {
        CloseHandle(asHandle(handle));
        handle = nullptr;
    }
}

// Reads up to `size` bytes, going on after a short read until the end of the file or an
// error, as fread does.
std::size_t readFully(HANDLE handle, std::uint8_t* buffer, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const DWORD ask = static_cast<DWORD>(std::min(size - got, largestTransfer));
        DWORD n = 0;
        if (!ReadFile(handle, buffer + got, ask, &n, nullptr) || n == 0) {
            break;
        }
        got += n;
    }
    return got;
}

}  // namespace

std::FILE* platform::openFile(const char* path, const char* mode, SystemError* error) {
    WidePath wide;
    wchar_t wideMode[8] = {};
    std::FILE* file = nullptr;
    SetLastError(ERROR_SUCCESS);
    if (systemPath(path, wide)) {
        if (win32::toWide(mode, wideMode, std::size(wideMode))) {
            file = _wfopen(wide, wideMode);
        } else {
            SetLastError(ERROR_INVALID_PARAMETER);
        }
    }
    if (file == nullptr && error != nullptr) {
        // _wfopen fails where CreateFileW does and leaves its error; one that failed
        // before reaching the system still gets the system's words for a failed open.
        *error = lastSystemError();
        if (!*error) {
            *error = SystemError{ERROR_OPEN_FAILED};
        }
    }
    return file;
}

bool platform::fileExists(const char* path) {
    WidePath wide;
    return systemPath(path, wide) && GetFileAttributesW(wide) != INVALID_FILE_ATTRIBUTES;
}

std::string platform::currentDirectory() {
    const DWORD units = GetCurrentDirectoryW(0, nullptr);
    if (units == 0) {
        return {};
    }
    std::wstring directory(units, L'\0');
    const DWORD written = GetCurrentDirectoryW(units, directory.data());
    if (written == 0 || written >= units) {
        return {};
    }
    directory.resize(written);
    return win32::narrow(directory);
}

const char* platform::pathSeparators() {
    return "\\/";
}

long platform::readWholeFile(const char* path, char* buffer, std::size_t size) {
    WidePath wide;
    if (!systemPath(path, wide)) {
        return -1;
    }
    const HANDLE handle = CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return -1;
    }
    const std::size_t got = readFully(handle, reinterpret_cast<std::uint8_t*>(buffer), size);
    std::uint8_t more = 0;
    const bool fits = readFully(handle, &more, 1) == 0;
    CloseHandle(handle);
    return fits && got <= static_cast<std::size_t>(std::numeric_limits<long>::max())
               ? static_cast<long>(got)
               : -1;
}

bool Win32OutputFile::create(const char* path) {
    close();
    WidePath wide;
    if (systemPath(path, wide)) {
        handle_ = handleOrNull(CreateFileW(wide, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
    }
    error_ = handle_ == nullptr ? platform::lastSystemError() : platform::SystemError{};
    return handle_ != nullptr;
}

WriteResult Win32OutputFile::write(const std::uint8_t* data, std::size_t size) {
    WriteResult result;
    if (handle_ == nullptr) {
        result.failed = true;
        return result;
    }
    while (result.count < size) {
        const DWORD ask = static_cast<DWORD>(std::min(size - result.count, largestTransfer));
        DWORD n = 0;
        if (!WriteFile(asHandle(handle_), data + result.count, ask, &n, nullptr)) {
            result.failed = true;  // a full disk, or an I/O error
            error_ = platform::lastSystemError();
            break;
        }
        if (n == 0) {
            result.failed = true;
            break;
        }
        result.count += n;
    }
    return result;
}

void Win32OutputFile::close() {
    closeHandle(handle_);
}

bool Win32OutputFile::remove(const char* path) {
    WidePath wide;
    if (!systemPath(path, wide) || DeleteFileW(wide) == 0) {
        error_ = platform::lastSystemError();
        return false;
    }
    return true;
}

bool Win32UploadFile::open(const char* path) {
    close();
    WidePath wide;
    if (systemPath(path, wide)) {
        handle_ = handleOrNull(CreateFileW(wide, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    }
    error_ = handle_ == nullptr ? platform::lastSystemError() : platform::SystemError{};
    return handle_ != nullptr;
}

void Win32UploadFile::close() {
    closeHandle(handle_);
}

int Win32UploadFile::readByte() {
    std::uint8_t byte = 0;
    return handle_ != nullptr && readFully(asHandle(handle_), &byte, 1) == 1 ? byte : -1;
}

std::size_t Win32UploadFile::read(std::uint8_t* buffer, std::size_t size) {
    return handle_ == nullptr ? 0 : readFully(asHandle(handle_), buffer, size);
}

void Win32UploadFile::rewind() {
    if (handle_ != nullptr) {
        LARGE_INTEGER start{};
        SetFilePointerEx(asHandle(handle_), start, nullptr, FILE_BEGIN);
    }
}

bool Win32UploadFile::stepBack(std::size_t bytes) {
    if (handle_ == nullptr) {
        return false;
    }
    LARGE_INTEGER none{};
    LARGE_INTEGER position{};
    if (!SetFilePointerEx(asHandle(handle_), none, &position, FILE_CURRENT) ||
        static_cast<unsigned long long>(position.QuadPart) < bytes) {
        return false;
    }
    LARGE_INTEGER back{};
    back.QuadPart = position.QuadPart - static_cast<LONGLONG>(bytes);
    return SetFilePointerEx(asHandle(handle_), back, nullptr, FILE_BEGIN) != 0;
}

}  // namespace vx20
