/*
 * Tests the parsers behind the box tool's command line: packet references of the form
 * partition:packet, five comma-separated counts, partition lists, and the whole argument vector
 * filled into ToolOptions. Partitions are named or numbered from 1 and stored as indexes from 0. A
 * command line that parses leaves the status empty, so the tool runs; a bad one yields a nonzero
 * status and the tool does not run.
 */
#include "box/tool_args.h"

#include <gtest/gtest.h>

namespace vx20::box {
namespace {

TEST(ToolArgs, PacketPlacesCountsAndPartitionLists) {
    struct RefCase {
        const char* text;
        bool ok;
        int partition;
        int packet;
    };
    // Partition numbers count from 1 and become indexes from 0 ("1:3" gives 0, "5:16" gives 4), so
    // 0 and 6 are rejected; the packet must be a non-negative integer, and the partition part may
    // be neither missing nor empty.
    const RefCase refs[] = {
        {"1:3", true, 0, 3},    {"eeprom:0", true, 3, 0},  {"app:2", true, 4, 2},
        {"5:16", true, 4, 16},  {"6:1", false, 0, 0},      {"0:1", false, 0, 0},
        {"flash", false, 0, 0}, {"flash:-1", false, 0, 0}, {"flash:x", false, 0, 0},
        {":3", false, 0, 0},
    };
    for (const auto& c : refs) {
        const auto ref = parsePacketRef(c.text);
        ASSERT_EQ(ref.has_value(), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(ref->partition, c.partition) << c.text;
            EXPECT_EQ(ref->packet, c.packet) << c.text;
        }
    }

    // Exactly five fields are needed, each a byte from 0 to 255: four or six fields, 256, an empty
    // field or a letter each reject the whole text.
    const auto counts = parseCounts("1,0,255,1,2");
    ASSERT_TRUE(counts);
    EXPECT_EQ(*counts, (std::array<std::uint8_t, 5>{1, 0, 255, 1, 2}));
    for (const char* bad : {"1,1,1,1", "1,1,1,1,1,1", "1,1,256,1,1", "1,,1,1,1", "a,1,1,1,1"}) {
        EXPECT_FALSE(parseCounts(bad)) << bad;
    }

    // Names and numbers mix: flash ticks index 0, "4" ticks index 3 and app ticks index 4; one
    // unknown name rejects the list.
    const auto ticked = parsePartitionList("flash,4,app");
    ASSERT_TRUE(ticked);
    EXPECT_EQ(*ticked, (std::array<bool, 5>{true, false, false, true, true}));
    EXPECT_FALSE(parsePartitionList("flash,disk"));
}

// The command line's own rules: a person waits by default, the peer time-out is shared by
// both roles, faults land where they are named, and a wrong line does not run the tool.
TEST(ToolArgs, CommandLineFillsTheOptions) {
    {
        ToolOptions options;
        const char* argv[] = {"vx20-box", "send",   "--bad-sum", "flash:2",       "--timeout",
                              "700",      "--pace", "9600",      "--offset-byte", "10"};
        // An empty status means the tool runs. Here --timeout reaches only the receiver's peer
        // time-out while the announce and call time-outs stay 0, and --pace reaches both roles'
        // lines.
        EXPECT_FALSE(parseToolCommandLine(std::size(argv), argv, options));
        EXPECT_EQ(options.mode, ToolMode::Send);
        EXPECT_EQ(options.sender.announceTimeoutMs, 0);
        EXPECT_EQ(options.receiver.callTimeoutMs, 0);
        EXPECT_EQ(options.receiver.peerTimeoutMs, 700);
        EXPECT_EQ(options.sender.line.paceBaud, 9600);
        EXPECT_EQ(options.receiver.line.paceBaud, 9600);
        EXPECT_EQ(options.recipe.offsetByte, 10);
        EXPECT_EQ(options.sender.faults.badSum.partition, 0);
        EXPECT_EQ(options.sender.faults.badSum.packet, 2);
    }
    {
        ToolOptions options;
        // "1,app" ticks the first and last partitions only.
        const char* argv[] = {"vx20-box",     "receive", "--out",          "/tmp",
                              "--partitions", "1,app",   "--call-timeout", "500"};
        EXPECT_FALSE(parseToolCommandLine(std::size(argv), argv, options));
        EXPECT_EQ(options.mode, ToolMode::Receive);
        EXPECT_EQ(options.receiver.callTimeoutMs, 500);
        EXPECT_EQ(options.receiver.partitions,
                  (std::array<bool, 5>{true, false, false, false, true}));
    }
    {
        ToolOptions options;
        // Partition 9 is out of range, so a status is returned and it is nonzero.
        const char* argv[] = {"vx20-box", "send", "--bad-sum", "9:1"};
        const auto status = parseToolCommandLine(std::size(argv), argv, options);
        ASSERT_TRUE(status);
        EXPECT_NE(*status, 0);
    }
}

}  // namespace
}  // namespace vx20::box
