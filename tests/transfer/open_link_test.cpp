#include "transfer/open_link.h"

#include <gtest/gtest.h>

#include "support/transfer_rig.h"

namespace vx20 {
namespace {

TEST(OpenLink, EachFailureShowsItsMessageOnTheMainWindow) {
    const struct {
        OpenStatus status;
        const char* text;  // nullptr: no message
        const char* caption;
        int result;
    } cases[] = {
        {OpenStatus::Ok, nullptr, nullptr, 0},
        {OpenStatus::CannotOpen, "Failed to create a handle to COM port", "Handle Error", 1},
        {OpenStatus::CannotGetState, "Error while receiving COM port state", "Error", 1},
        {OpenStatus::CannotSetState, "Error while setting COM port state", "Error", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text == nullptr ? "Ok" : c.text);
        test::TransferRig rig;
        rig.link.openResult = c.status;
        rig.settings.Port = "COM7";
        rig.settings.BAUD_RATE = 9600;

        EXPECT_EQ(openLink(rig.context), c.result);

        EXPECT_EQ(rig.link.openedPort(), "COM7");
        EXPECT_EQ(rig.link.openedBaud(), 9600);
        EXPECT_EQ(rig.link.isOpen(), c.status == OpenStatus::Ok);
        if (c.text == nullptr) {
            EXPECT_TRUE(rig.window.messages.empty());
            continue;
        }
        ASSERT_EQ(rig.window.messages.size(), 1u);
        EXPECT_EQ(rig.window.messages[0].text, c.text);
        EXPECT_EQ(rig.window.messages[0].caption, c.caption);
        EXPECT_EQ(rig.window.messages[0].icon, MessageIcon::Error);
        EXPECT_EQ(rig.window.messages[0].owner, MessageOwner::MainWindow);
    }
}

}  // namespace
}  // namespace vx20
