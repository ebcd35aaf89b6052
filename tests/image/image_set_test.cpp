/*
 * Tests how partition file names and the image-set index are made from an index path.
 * partitionFileName replaces the last three characters with "ur1" to "ur5", counting a UTF-8
 * sequence as one character and any other byte as one. It refuses paths of fewer than three or
 * more than 259 characters. writeImageSetIndex writes the five partition names, one line per
 * write, through a FaultyOutputFile. That file records each write's size and can be told to fail
 * creation or one chosen write.
 */
#include "image/image_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/faulty_output_file.h"
#include "support/temp_dir.h"

namespace vx20 {
namespace {

struct NameCase {
    std::string path;
    std::string flash;        // the .ur1 name
    std::string application;  // the .ur5 name
};

// Letters of several bytes: "ü" takes two, "衛" three, "🛰" four.
const std::string u = "\xC3\xBC";
const std::string cjk = "\xE8\xA1\x9B";
const std::string emoji = "\xF0\x9F\x9B\xB0";

// Builds multi-byte texts by character count, since byte lengths differ per letter.
std::string repeated(const std::string& letter, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += letter;
    }
    return text;
}

// Whatever the last three characters are, they are dropped whole: "box" with no extension becomes
// "ur1", and "box.da" becomes "boxur1". Both long paths are 259 characters and accepted, although
// the wide one takes 514 bytes.
TEST(PartitionFileName, ReplacesTheLastThreeCharactersWhateverTheyAre) {
    const std::string longPath = std::string(255, 'x') + ".dat";  // 259 characters
    const std::string longWide = repeated(u, 255) + ".dat";       // 259 characters, 514 bytes
    const std::vector<NameCase> cases = {
        {"E:\\img\\box.dat", "E:\\img\\box.ur1", "E:\\img\\box.ur5"},
        {"E:\\img\\box", "E:\\img\\ur1", "E:\\img\\ur5"},
        {"E:\\img\\box.da", "E:\\img\\boxur1", "E:\\img\\boxur5"},
        {"E:\\img\\box.data", "E:\\img\\box.dur1", "E:\\img\\box.dur5"},
        {"abc", "ur1", "ur5"},
        {longPath, std::string(255, 'x') + ".ur1", std::string(255, 'x') + ".ur5"},
        {"D:\\" + cjk + emoji + ".dat", "D:\\" + cjk + emoji + ".ur1",
         "D:\\" + cjk + emoji + ".ur5"},
        // The last three characters are letters of several bytes: each goes whole.
        {"box" + u + cjk + emoji, "boxur1", "boxur5"},
        {"box." + emoji + u, "boxur1", "boxur5"},
        // Bytes that are not UTF-8 count one each.
        {"ab\xFF", "ur1", "ur5"},
        {longWide, repeated(u, 255) + ".ur1", repeated(u, 255) + ".ur5"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.path);
        PathBuffer name;
        ASSERT_TRUE(partitionFileName(c.path.c_str(), Partition::FlashDatabase, name));
        EXPECT_EQ(std::string(name.data()), c.flash);
        ASSERT_TRUE(partitionFileName(c.path.c_str(), Partition::ApplicationSoftware, name));
        EXPECT_EQ(std::string(name.data()), c.application);
        // Only the application name is checked, since both names are the same length: every byte
        // after it must be zero.
        EXPECT_TRUE(std::all_of(name.begin() + static_cast<std::ptrdiff_t>(c.application.size()),
                                name.end(), [](char byte) { return byte == '\0'; }))
            << "the rest of the buffer stays zero";
    }
}

// Each path here is refused, by character count: empty, two characters ("ab", ü plus emoji), or
// 260 and more. 2000 stray 0x80 bytes count as 2000 characters.
TEST(PartitionFileName, RefusesPathsWithoutStemOrTooLongForTheBuffer) {
    for (const std::string& path : {std::string(), std::string("ab"), u + emoji,
                                    std::string(260, 'x'), std::string(1000, 'x'), repeated(u, 260),
                                    repeated(emoji, 260), std::string(2000, '\x80')}) {
        SCOPED_TRACE(path.size());
        PathBuffer name;
        // Filled with '?' so the check below shows that a refusal still writes a zero into the
        // first byte.
        name.fill('?');
        EXPECT_FALSE(isImageSetPath(path.c_str()));
        EXPECT_FALSE(partitionFileName(path.c_str(), Partition::Resource, name));
        EXPECT_EQ(name[0], '\0');
    }
}

// Each test gets its own folder and one FaultyOutputFile, which is reused across the cases of a
// test.
class ImageSetIndexTest : public ::testing::Test {
  protected:
    test::TempDir dir;
    test::FaultyOutputFile file;
};

TEST_F(ImageSetIndexTest, WritesFiveLinesOneWriteEach) {
    const std::string path = dir.file("box.dat");
    // The 500-byte old index must vanish: the result below holds only the five new lines.
    dir.write("box.dat", std::string(500, 'o'));  // an older, longer index is truncated

    EXPECT_EQ(writeImageSetIndex(file, path.c_str()), IndexProblem::None);
    EXPECT_TRUE(file.isOpen());  // the caller closes it
    file.close();

    // The path ends in ASCII "dat", so cutting three bytes leaves the stem.
    const std::string stem = path.substr(0, path.size() - 3);
    EXPECT_EQ(dir.read("box.dat"),
              stem + "ur1\n" + stem + "ur2\n" + stem + "ur3\n" + stem + "ur4\n" + stem + "ur5\n");
    // Each line is written on its own: the stem plus "urN" is as long as the path, plus one byte
    // for the line feed.
    EXPECT_EQ(file.writeSizes, std::vector<std::size_t>(5, path.size() + 1));
}

TEST_F(ImageSetIndexTest, LongestPathGivesLinesOf260Bytes) {
    const std::string prefix = dir.path().string() + "/";
    // The name is padded with 'n' so that the whole path is exactly 259 characters, the longest
    // accepted.
    const std::string path = prefix + std::string(259 - prefix.size() - 4, 'n') + ".dat";
    ASSERT_EQ(path.size(), 259u);

    EXPECT_EQ(writeImageSetIndex(file, path.c_str()), IndexProblem::None);
    file.close();

    const std::string content = dir.read(path.substr(prefix.size()));
    // Five lines of 259 characters plus a line feed each.
    EXPECT_EQ(content.size(), 5u * 260u);
    EXPECT_EQ(content.substr(0, 260), path.substr(0, 256) + "ur1\n");
}

// The limit counts characters: 259 letters of two bytes each make a path of more than
// 259 bytes, and lines of as many bytes plus the line feed, in UTF-8.
TEST_F(ImageSetIndexTest, LongestPathOfWideLettersIsTakenWhole) {
    // Folders of 100 "ü" (200 bytes, within a file name's 255) up to 259 characters.
    const std::string prefix = dir.path().string() + "/";
    std::string folders;
    std::size_t characters = prefix.size();
    // Adds folders of 101 characters while more than 111 remain below 259, so the file name still
    // has room for ü letters plus ".dat".
    while (259 - characters > 100 + 1 + 10) {
        folders += repeated(u, 100) + "/";
        characters += 101;
    }
    const std::string folder = prefix + folders;
    // The bytes are passed as a u8string so the library reads them as UTF-8 on every system.
    std::filesystem::create_directories(
        std::filesystem::path(std::u8string(folder.begin(), folder.end())));
    // The file name fills the path to 259 characters.
    const std::string path = prefix + folders + repeated(u, 259 - characters - 4) + ".dat";
    // Over 300 bytes but 259 characters, so a byte limit would refuse the path.
    ASSERT_GT(path.size(), 300u);

    EXPECT_EQ(writeImageSetIndex(file, path.c_str()), IndexProblem::None);
    file.close();

    const std::string stem = path.substr(0, path.size() - 3);
    std::ifstream in(std::filesystem::path(std::u8string(path.begin(), path.end())),
                     std::ios::binary);
    const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(content,
              stem + "ur1\n" + stem + "ur2\n" + stem + "ur3\n" + stem + "ur4\n" + stem + "ur5\n");
}

// failWriteAt numbers writes from 1. result is the WriteResult the failing call returns. linesLeft
// is how many whole lines the file must keep.
struct IndexFailure {
    const char* name;
    bool createFails;
    int failWriteAt;
    WriteResult result;
    IndexProblem problem;
    std::size_t linesLeft;
};

TEST_F(ImageSetIndexTest, FailuresAreNamedAndLeaveTheLinesWrittenBefore) {
    // A failed write gives WriteFailed; a write that reports too few bytes without failing,
    // whether 0 or 7, gives WrongByteCount.
    const std::vector<IndexFailure> cases = {
        {"file cannot be created", true, 0, {}, IndexProblem::NotCreated, 0},
        {"first line fails", false, 1, {0, true}, IndexProblem::WriteFailed, 0},
        {"third line reports 0 bytes", false, 3, {0, false}, IndexProblem::WrongByteCount, 2},
        {"fifth line reports a part", false, 5, {7, false}, IndexProblem::WrongByteCount, 4},
        {"fifth line fails", false, 5, {0, true}, IndexProblem::WriteFailed, 4},
    };
    const std::string path = dir.file("set.dat");
    for (const IndexFailure& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed each round so the existence check reflects this case alone.
        std::filesystem::remove(path);
        file.failCreateOf = c.createFails ? ".dat" : "";
        file.failWriteOf = c.createFails ? "" : ".dat";
        file.failWriteAt = c.failWriteAt;
        file.failWith = c.result;

        EXPECT_EQ(writeImageSetIndex(file, path.c_str()), c.problem);
        // The failing write is recorded too, hence linesLeft + 1. No write happens when creation
        // fails.
        EXPECT_EQ(file.writeSizes.size(), c.createFails ? 0u : c.linesLeft + 1);
        // Cleared because the same file object carries into the next case.
        file.writeSizes.clear();
        file.close();
        EXPECT_EQ(std::filesystem::exists(path), !c.createFails);
        if (!c.createFails) {
            // The lines written before the failure stay in the file, and nothing of the failed
            // line is in it.
            EXPECT_EQ(dir.read("set.dat").size(), c.linesLeft * (path.size() + 1));
        }
    }
}

}  // namespace
}  // namespace vx20
