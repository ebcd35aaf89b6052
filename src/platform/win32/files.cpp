#include "platform/win32/files.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "platform/platform.h"

namespace vx20 {
namespace {

// A single ReadFile or WriteFile moves at most this much.
constexpr std::size_t largestTransfer = std::numeric_limits<DWORD>::max();

HANDLE asHandle(void* handle) {
    return static_cast<HANDLE>(handle);
}

// Null for a failed open, so that "closed" has one value.
void* handleOrNull(HANDLE handle) {
    return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

// The callers tell a failed open with strerror(errno), as on other systems; Win32 calls
// leave errno alone, so the system's error is carried over.
void setErrnoFromLastError() {
    switch (GetLastError()) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
            errno = ENOENT;
            break;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
            errno = EACCES;
            break;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            errno = EBUSY;
            break;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            errno = ENOSPC;
            break;
        default:
            errno = EIO;
            break;
    }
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

long platform::readWholeFile(const char* path, char* buffer, std::size_t size) {
    const HANDLE handle = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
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
    handle_ = handleOrNull(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    if (handle_ == nullptr) {
        setErrnoFromLastError();
    }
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
        if (!WriteFile(asHandle(handle_), data + result.count, ask, &n, nullptr) || n == 0) {
            result.failed = true;  // a full disk, or an I/O error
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
    return DeleteFileA(path) != 0;
}

bool Win32UploadFile::open(const char* path) {
    close();
    handle_ = handleOrNull(CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (handle_ == nullptr) {
        setErrnoFromLastError();
    }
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
