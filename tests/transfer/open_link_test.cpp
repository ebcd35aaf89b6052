/*
 * Calls openLink on its own for each OpenStatus the fake link can report. For each case it checks
 * the return value, the message id noted in the outcome, the port and baud it asked for, and the
 * single error box shown on the main window.
 */
#include "transfer/open_link.h"

#include <gtest/gtest.h>

#include "support/transfer_rig.h"

namespace vx20 {
namespace {

TEST(OpenLink, EachFailureShowsItsMessageOnTheMainWindowAndNotesIt) {
    const struct {
        OpenStatus status;
        const char* text;  // nullptr: no message
        const char* caption;
        MessageId noted;
    } cases[] = {
        {OpenStatus::Ok, nullptr, nullptr, MessageId::None},
        {OpenStatus::CannotOpen, "Failed to create a handle to COM port", "Handle Error",
         MessageId::PortCannotOpen},
        {OpenStatus::CannotGetState, "Error while receiving COM port state", "Error",
         MessageId::PortCannotGetState},
        {OpenStatus::CannotSetState, "Error while setting COM port state", "Error",
         MessageId::PortCannotSetState},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text == nullptr ? "Ok" : c.text);
        test::TransferRig rig;
        rig.link.openResult = c.status;
        rig.settings.Port = "COM7";
        rig.settings.BAUD_RATE = 9600;

        TransferOutcome outcome;
        // openLink returns 1 exactly when it notes a message, and 0 on Ok.
        EXPECT_EQ(openLink(rig.context, outcome), c.noted == MessageId::None ? 0 : 1);
        EXPECT_EQ(outcome.message, c.noted);

        // The port and baud come from settings even when opening fails.
        EXPECT_EQ(rig.link.openedPort(), "COM7");
        EXPECT_EQ(rig.link.openedBaud(), 9600);
        // The link stays open only after Ok.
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
