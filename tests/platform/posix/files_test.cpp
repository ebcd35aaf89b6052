#include "platform/posix/files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "image/stdio_files.h"
#include "support/temp_dir.h"

namespace vx20 {
namespace {

using test::TempDir;

// The same steps on the C library's file and on the descriptor one: every result must agree,
// the end of the file and a step back before its start included.
std::vector<long> walk(UploadFile& file, const std::string& path) {
    std::vector<long> seen;
    seen.push_back(file.open(path.c_str()) ? 1 : 0);
    seen.push_back(file.readByte());
    std::uint8_t block[8] = {};
    seen.push_back(static_cast<long>(file.read(block, sizeof block)));
    seen.push_back(block[0]);
    seen.push_back(file.stepBack(3) ? 1 : 0);
    seen.push_back(file.readByte());
    seen.push_back(file.stepBack(100) ? 1 : 0);  // before the start: refused, position kept
    seen.push_back(file.readByte());
    seen.push_back(static_cast<long>(file.read(block, sizeof block)));  // past the end
    seen.push_back(file.readByte());
    file.rewind();
    seen.push_back(file.readByte());
    file.close();
    seen.push_back(file.isOpen() ? 1 : 0);
    seen.push_back(file.readByte());
    return seen;
}

TEST(PosixFiles, UploadFileReadsAsTheCLibraryFileDoes) {
    TempDir dir;
    const std::string path = dir.write("part.ur1", std::string("\x02\x10\x20\x30\x40\x50", 6));
    const std::string missing = dir.file("none.ur1");
    const std::string readOnly = dir.write("locked.ur1", "abc");
    chmod(readOnly.c_str(), 0444);
    for (const std::string& file : {path, missing, readOnly}) {
        StdioUploadFile stdio;
        PosixUploadFile posix;
        if (getuid() == 0 && file == readOnly) {
            continue;  // root opens a read-only file for writing all the same
        }
        EXPECT_EQ(walk(posix, file), walk(stdio, file)) << file;
    }
}

TEST(PosixFiles, OutputFileCreatesAnewWritesAndRemoves) {
    TempDir dir;
    const std::string path = dir.write("set.ur1", "old content that must go");
    PosixOutputFile file;
    ASSERT_TRUE(file.create(path.c_str()));
    const std::uint8_t frame[] = {0x02, 0x00, 0x00, 0x01, 0x41, 0x00, 0x00, 0x00, 0x41, 0x03};
    const WriteResult written = file.write(frame, sizeof frame);
    EXPECT_EQ(written.count, sizeof frame);
    EXPECT_FALSE(written.failed);
    file.close();
    EXPECT_EQ(dir.read("set.ur1"), std::string(reinterpret_cast<const char*>(frame), sizeof frame));
    EXPECT_TRUE(file.write(frame, sizeof frame).failed);  // closed
    EXPECT_TRUE(file.remove(path.c_str()));
    EXPECT_FALSE(file.remove(path.c_str()));
    EXPECT_FALSE(file.create(dir.file("no/such/dir.ur1").c_str()));
}

}  // namespace
}  // namespace vx20
