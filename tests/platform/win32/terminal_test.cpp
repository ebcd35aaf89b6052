#include "platform/terminal.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace vx20::platform {
namespace {

TEST(Terminal, AFileIsNoTerminal) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(isTerminal(file));
    NonBlockingTerminal terminal(file);
    EXPECT_FALSE(terminal.isOpen());
    EXPECT_LT(terminal.writeNow("x", 1), 0);
    std::fclose(file);
}

}  // namespace
}  // namespace vx20::platform
