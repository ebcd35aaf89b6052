/*
 * Implements the platform's file calls and the transfer files straight on POSIX descriptors with
 * open, read, write and lseek. readFully is the shared loop that turns short and interrupted reads
 * into whole reads, as fread does; readWholeFile, readByte and read all go through it. Each file
 * keeps its descriptor (-1 when closed) and the last system error. create, open, write and remove
 * record that error for lastErrorText.
 */
#include "platform/posix/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/platform.h"

namespace vx20 {

namespace {
constexpr mode_t newFileMode = 0666;  // as fopen creates a file; the umask takes its share

// Reads up to `size` bytes, going on after a short read until the end of the file or an
// error, as fread does.
std::size_t readFully(int fd, std::uint8_t* buffer, std::size_t size) {
    // Stops at end of file (read gives 0) or at an error other than EINTR. A result below `size`
    // means one of the two, and nothing tells them apart.
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, buffer + got, size - got);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    return got;
}
}  // namespace

long platform::readWholeFile(const char* path, char* buffer, std::size_t size) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    const std::size_t got = readFully(fd, reinterpret_cast<std::uint8_t*>(buffer), size);
    // One more byte is tried once the buffer is full. Getting it means the file holds more than
    // `size` bytes, so the result is -1; a file of exactly `size` bytes fits.
    std::uint8_t more = 0;
    const bool fits = readFully(fd, &more, 1) == 0;
    ::close(fd);
    return fits ? static_cast<long>(got) : -1;
}

std::FILE* platform::openFile(const char* path, const char* mode, SystemError* error) {
    std::FILE* file = std::fopen(path, mode);
    if (file == nullptr && error != nullptr) {
        *error = lastSystemError();
    }
    return file;
}

bool platform::fileExists(const char* path) {
    struct stat info {};
    return ::stat(path, &info) == 0;
}

std::string platform::currentDirectory() {
    std::string directory(256, '\0');
    // getcwd fails with ERANGE when the buffer is too small. The buffer then doubles, 256, 512,
    // 1024, until the path fits; any other error gives an empty string.
    while (::getcwd(directory.data(), directory.size()) == nullptr) {
        if (errno != ERANGE) {
            return {};
        }
        directory.resize(directory.size() * 2);
    }
    directory.resize(std::char_traits<char>::length(directory.c_str()));
    return directory;
}

const char* platform::pathSeparators() {
    return "/";
}

bool PosixOutputFile::create(const char* path) {
    close();
    // Truncates an existing file. A failed create records why; a successful one clears the earlier
    // error.
    fd_ = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, newFileMode);
    error_ = fd_ >= 0 ? platform::SystemError{} : platform::lastSystemError();
    return fd_ >= 0;
}

WriteResult PosixOutputFile::write(const std::uint8_t* data, std::size_t size) {
    WriteResult result;
    if (fd_ < 0) {
        result.failed = true;
        return result;
    }
    while (result.count < size) {
        const ssize_t n = ::write(fd_, data + result.count, size - result.count);
        if (n > 0) {
            result.count += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            result.failed = true;  // a full disk, or an I/O error
            // A write that returns 0 ends the loop as a failure with no errno to record.
            if (n < 0) {
                error_ = platform::lastSystemError();
            }
            break;
        }
    }
    return result;
}

void PosixOutputFile::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

bool PosixOutputFile::remove(const char* path) {
    if (std::remove(path) != 0) {
        error_ = platform::lastSystemError();
        return false;
    }
    return true;
}

bool PosixUploadFile::open(const char* path) {
    close();
    // Read and write access, as "r+b": a read-only file is refused.
    fd_ = ::open(path, O_RDWR | O_CLOEXEC);
    error_ = fd_ >= 0 ? platform::SystemError{} : platform::lastSystemError();
    return fd_ >= 0;
}

void PosixUploadFile::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

int PosixUploadFile::readByte() {
    std::uint8_t byte = 0;
    // End of file and a read error both give -1.
    return fd_ >= 0 && readFully(fd_, &byte, 1) == 1 ? byte : -1;
}

std::size_t PosixUploadFile::read(std::uint8_t* buffer, std::size_t size) {
    return fd_ < 0 ? 0 : readFully(fd_, buffer, size);
}

void PosixUploadFile::rewind() {
    if (fd_ >= 0) {
        ::lseek(fd_, 0, SEEK_SET);
    }
}

bool PosixUploadFile::stepBack(std::size_t bytes) {
    if (fd_ < 0) {
        return false;
    }
    const off_t position = ::lseek(fd_, 0, SEEK_CUR);
    // Same rule as StdioUploadFile::stepBack: at offset 3, stepBack(4) is refused and the offset
    // stays.
    if (position < 0 || static_cast<std::size_t>(position) < bytes) {
        return false;
    }
    return ::lseek(fd_, -static_cast<off_t>(bytes), SEEK_CUR) >= 0;
}

}  // namespace vx20
