#include "image/inspection.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "format/urt_layout.h"
#include "support/frame_builder.h"

namespace vx20 {
namespace {

namespace frames = test::frames;
using test::frames::Bytes;

// Every prefix of a stream, in a buffer of exactly its size: nothing is read outside it
// (the sanitizer build turns any stray read into a failure) and nothing short is sound.
TEST(Inspection, EveryPrefixStaysInsideItsBuffer) {
    const Bytes whole =
        frames::urtFile(3, frames::concat({frames::header(9, 7, 60), frames::dataFrame(0, 2060),
                                           frames::dataFrame(1, 2060)}));
    for (std::size_t size = urtHeaderAt; size < whole.size(); ++size) {
        const std::vector<std::uint8_t> prefix(whole.begin(),
                                               whole.begin() + static_cast<long>(size));
        const StreamReport report =
            inspectStream(prefix.data(), prefix.size(), urtHeaderAt, Partition::FlashDatabase, 3u);
        EXPECT_FALSE(report.sound()) << size;
    }
    EXPECT_TRUE(inspectStream(whole.data(), whole.size(), urtHeaderAt, Partition::FlashDatabase,
                              urtPacketCount(whole.data()))
                    .sound());
    Bytes header = frames::header(9, 1, 60);
    header[12] = 255;  // the count byte would lie at offset 290, beyond this 69-byte header
    const StreamReport report =
        inspectStream(header.data(), header.size(), 0, Partition::FlashDatabase, std::nullopt);
    EXPECT_TRUE(report.tooShortForHeader);
}

}  // namespace
}  // namespace vx20
