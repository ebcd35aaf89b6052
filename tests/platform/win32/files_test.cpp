#include "platform/win32/files.h"
#include "platform/platform.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <type_traits>

#include "support/temp_dir.h"

namespace vx20 {
namespace {

using test::TempDir;

// A copy would close the handle a second time, perhaps one opened since by another.
static_assert(!std::is_copy_constructible_v<Win32OutputFile> &&
              !std::is_copy_assignable_v<Win32OutputFile>);
static_assert(!std::is_copy_constructible_v<Win32UploadFile> &&
              !std::is_copy_assignable_v<Win32UploadFile>);

// Bytes that are not UTF-8 name no file on Windows (POSIX takes a name's bytes as they
// are): refused with the system's words for a bad name, never turned into another name.
TEST(Win32Files, BytesThatAreNotUtf8NameNoFile) {
    TempDir dir;
    const std::u8string folder = dir.path().u8string();
    const std::string bad = std::string(folder.begin(), folder.end()) + "\\bad\xFF.ur1";
    const std::string reason = platform::systemErrorText({ERROR_INVALID_NAME});

    Win32OutputFile out;
    EXPECT_FALSE(out.create(bad.c_str()));
    EXPECT_EQ(out.lastErrorText(), reason);
    Win32UploadFile in;
    EXPECT_FALSE(in.open(bad.c_str()));
    EXPECT_EQ(in.lastErrorText(), reason);
    platform::SystemError error;
    EXPECT_EQ(platform::openFile(bad.c_str(), "wb", &error), nullptr);
    EXPECT_EQ(platform::systemErrorText(error), reason);
    EXPECT_FALSE(platform::fileExists(bad.c_str()));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace vx20
