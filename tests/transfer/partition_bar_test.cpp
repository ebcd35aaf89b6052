#include "transfer/partition_bar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/recording_window.h"
#include "transfer/messages.h"

namespace vx20::test {
namespace {

// What the receiver and sender report becomes the partition's bar and the title with its
// lost count, drawn at once.
TEST(PartitionBar, ProgressMovesTheBarAndEachCountIsDrawnInTheTitleAtOnce) {
    struct Case {
        const char* format;
        const char* title;
    };
    const std::vector<Case> cases = {
        {StatusText::receivingLostTitle, "Receiving Status - Packets lost: 65535"},
        {StatusText::sendingLostTitle, "Sending Status - Packets lost: 65535"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        RecordingWindow window;
        PartitionBar bar(window, 1015, c.format);

        bar.announced(16);
        bar.packetThrough();
        bar.lostSoFar(65535);
        bar.endedEarly(16);

        EXPECT_EQ(window.log, (std::vector<std::string>{"setBarRange: 1015 0 16", "stepBar: 1015 1",
                                                        std::string("setTitle: ") + c.title,
                                                        "repaint", "setBarPosition: 1015 16"}));
    }
}

}  // namespace
}  // namespace vx20::test
