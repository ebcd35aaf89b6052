#include "platform/posix/files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <type_traits>

namespace vx20 {
namespace {

// A copy would close the descriptor a second time, perhaps one opened since by another.
static_assert(!std::is_copy_constructible_v<PosixOutputFile> &&
              !std::is_copy_assignable_v<PosixOutputFile>);
static_assert(!std::is_copy_constructible_v<PosixUploadFile> &&
              !std::is_copy_assignable_v<PosixUploadFile>);

// A write the system refuses (a full device) fails, and says why in the system's words.
TEST(PosixFiles, AWriteToAFullDeviceFailsWithTheSystemsReason) {
    PosixOutputFile file;
    ASSERT_TRUE(file.create("/dev/full")) << file.lastErrorText();
    const std::uint8_t frame[] = {0x02, 0x00, 0x00, 0x01, 0x41, 0x00, 0x00, 0x00, 0x41, 0x03};
    const WriteResult written = file.write(frame, sizeof frame);
    EXPECT_TRUE(written.failed);
    EXPECT_EQ(written.count, 0u);
    EXPECT_EQ(file.lastErrorText(), std::strerror(ENOSPC));
}

}  // namespace
}  // namespace vx20
