/*
 * Tests generated box images and image-set files. A recipe gives the same frames for the same seed
 * and different frames in every partition for another seed, and the PC's header reader agrees with
 * the headers. Packet lengths too large for the length field are refused both by the
 * error-reporting call and by the throwing one. An image set written to a temporary directory
 * loads back frame for frame, while a cut or missing partition file makes loading fail.
 */
#include "box/box_image.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <utility>

#include <stdlib.h>

#include "format/frame.h"
#include "scripted_pc.h"

namespace vx20::box {
namespace {

using test::dataCounts;

TEST(BoxImage, GeneratedImageIsDeterministicAndAnnouncesItsCounts) {
    ImageRecipe recipe;
    // One count byte per partition, in partitionTable order.
    recipe.counts = {1, 0, 2, 1, 1};
    recipe.seed = 7;
    const BoxImage a = generatedImage(recipe);
    const BoxImage b = generatedImage(recipe);
    recipe.seed = 8;
    const BoxImage c = generatedImage(recipe);
    // Even partition 1, whose count is 0, must change with the seed.
    for (std::size_t p = 0; p < 5; ++p) {
        EXPECT_EQ(a.partitions[p].joined(), b.partitions[p].joined()) << p;
        EXPECT_NE(a.partitions[p].joined(), c.partitions[p].joined()) << p;
    }
    // 16 per unit of the count byte, an Eeprom Database count of 1 means 4.
    EXPECT_EQ(dataCounts(a), (std::vector<int>{16, 0, 32, 4, 16}));
    for (std::size_t p = 0; p < 5; ++p) {
        const Bytes& header = a.partitions[p].frames[0];
        // Read back by the PC's own header routine: the two sides agree on the layout.
        const auto fields =
            readHeaderFields(header.data(), header.size(), partitionTable[p].partition);
        ASSERT_TRUE(fields);
        EXPECT_EQ(fields->offset, 9);
        EXPECT_EQ(fields->announced, static_cast<int>(a.partitions[p].dataFrameCount()));
        for (const Bytes& frame : a.partitions[p].frames) {
            EXPECT_TRUE(frameIsSound(frame.data(), frame.size()));
        }
        // Partition 1 has no data frames. The others' first data frame is full size, because no
        // short last length is set.
        if (p != 1) {
            EXPECT_EQ(a.partitions[p].frames[1].size(), fullPacketSize);
        }
    }
}

TEST(BoxImage, OffsetByteAndShortLastPacket) {
    ImageRecipe recipe;
    recipe.counts = {1, 1, 1, 1, 1};
    recipe.offsetByte = 200;
    recipe.shortLastLength = 91;
    const BoxImage image = generatedImage(recipe);
    const Bytes& header = image.partitions[0].frames[0];
    // The recipe's offset byte lands at byte 12 of the header.
    EXPECT_EQ(header[12], 200);
    EXPECT_EQ(header[235], 1);
    const Bytes& last = image.partitions[0].frames.back();
    // The 91 data bytes plus 9 bytes of framing give the 100-byte last frame, which ends with ETX.
    EXPECT_EQ(last.size(), 100u);
    EXPECT_EQ(last.back(), ETX);

    // Lengths that do not fit a 12-bit length field: told as an error, or thrown for a
    // recipe fixed in code, never an image with wrong frames.
    for (const auto& [packetLength, shortLast] :
         {std::pair<std::size_t, std::size_t>{4090, 0}, {2048, 4096}}) {
        SCOPED_TRACE(packetLength);
        recipe.packetLength = packetLength;
        recipe.shortLastLength = shortLast;
        std::string error;
        // generateImage reports the fault as false plus a message, while generatedImage throws
        // std::invalid_argument for the same recipe.
        EXPECT_FALSE(generateImage(recipe, error));
        EXPECT_FALSE(error.empty());
        EXPECT_THROW(generatedImage(recipe), std::invalid_argument);
    }
}

TEST(BoxImage, ImageSetRoundTripAndBrokenFiles) {
    namespace fs = std::filesystem;
    // mkdtemp replaces the XXXXXX in place, so pattern then names the created directory.
    char pattern[] = "/tmp/vx20_box_image_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    ImageRecipe recipe;
    recipe.counts = {1, 0, 1, 1, 0};
    recipe.shortLastLength = 40;
    const BoxImage image = generatedImage(recipe);
    const std::string index = (dir / "set.dat").string();
    std::string error;
    // The index is written with one line per partition, all five even when a count is 0, each line
    // the index's stem plus ur1 to ur5.
    ASSERT_TRUE(writeImageSet(image, index, error)) << error;
    const auto index_bytes = readWholeFile(index);
    ASSERT_TRUE(index_bytes);
    const std::string stem = (dir / "set.").string();
    EXPECT_EQ(std::string(index_bytes->begin(), index_bytes->end()),
              stem + "ur1\n" + stem + "ur2\n" + stem + "ur3\n" + stem + "ur4\n" + stem + "ur5\n");
    const auto loaded = loadImageSet(index, error);
    ASSERT_TRUE(loaded) << error;
    for (std::size_t p = 0; p < 5; ++p) {
        EXPECT_EQ(loaded->partitions[p].frames, image.partitions[p].frames) << p;
    }
    // A partition file cut inside its last frame does not split into frames.
    fs::resize_file(dir / "set.ur3", fs::file_size(dir / "set.ur3") - 1);
    EXPECT_FALSE(loadImageSet(index, error));
    EXPECT_NE(error.find("set.ur3: no whole frame at offset"), std::string::npos) << error;
    // A partition file named in the index but missing also fails the load.
    fs::remove(dir / "set.ur5");
    EXPECT_FALSE(loadImageSet(index, error));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace vx20::box
