// The terminal window: which stream each kind of output goes to, how a port error carries
// the operating system's reason, and how progress is printed on a terminal and in a pipe.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "cli/terminal_window.h"
#include "cli_test_helpers.h"
#include "support/pty_pair.h"

namespace vx20::cli {
namespace {

using test::CapturedFile;

constexpr int flashBar = 1007;
constexpr int channelBar = 1008;

int countOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos;
         end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

TEST(TerminalWindow, ErrorsGoToStandardErrorAndEverythingElseToStandardOutput) {
    struct MessageCase {
        const char* text;
        const char* caption;
        MessageIcon icon;
        MessageOwner owner;
        bool toError;
        const char* expected;  // what the stream gets
    };
    const MessageCase cases[] = {
        {"Transfer Complete", "Status", MessageIcon::None, MessageOwner::StatusDialog, false,
         "Transfer Complete\n"},
        {"Failed to create file", "Error", MessageIcon::Error, MessageOwner::StatusDialog, true,
         "Error: Failed to create file\n"},
        {"Could not open config.ini", "Fatal Error", MessageIcon::Error, MessageOwner::None, true,
         "Fatal Error: Could not open config.ini\n"},
        {"Sending Status - Packets lost: 3\nPlease reboot computer and start again", "Error",
         MessageIcon::Error, MessageOwner::StatusDialog, true,
         "Error: Sending Status - Packets lost: 3\nPlease reboot computer and start again\n"},
        {"Transfer Complete\\n\\nNote: written out", "Status", MessageIcon::Warning,
         MessageOwner::StatusDialog, false, "Transfer Complete\n\nNote: written out\n"},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.text);
        CapturedFile out;
        CapturedFile err;
        {
            TerminalWindow window(out.get(), err.get(), false);
            window.showMessage(c.text, c.caption, c.icon, c.owner);
        }
        EXPECT_EQ((c.toError ? err : out).text(), c.expected);
        EXPECT_EQ((c.toError ? out : err).text(), "");
    }
}

// The note (the port and the system's reason, when the message was a port failure) goes
// on a line of its own below an error, and never below anything else.
TEST(TerminalWindow, ErrorsCarryTheNoteBelowThem) {
    struct NoteCase {
        std::string note;
        const char* caption;
        MessageIcon icon;
        const char* expectedErr;
        const char* expectedOut;
    };
    const NoteCase cases[] = {
        {"/dev/ttyACM0: Device or resource busy", "Handle Error", MessageIcon::Error,
         "Handle Error: Failed to create a handle to COM port\n"
         "  /dev/ttyACM0: Device or resource busy\n",
         ""},
        {"", "Handle Error", MessageIcon::Error,
         "Handle Error: Failed to create a handle to COM port\n", ""},
        {"/dev/ttyACM0: Device or resource busy", "Status", MessageIcon::None, "",
         "Failed to create a handle to COM port\n"},
    };
    for (const NoteCase& c : cases) {
        SCOPED_TRACE(c.note + " / " + c.caption);
        CapturedFile out;
        CapturedFile err;
        TerminalWindow window(out.get(), err.get(), false);
        MessageId noteFor = MessageId::None;
        window.setErrorNote([&](MessageId shown) {
            noteFor = shown;
            return c.note;
        });
        window.showTransferMessage(MessageId::PortCannotOpen,
                                   "Failed to create a handle to COM port", c.caption, c.icon,
                                   MessageOwner::MainWindow);
        EXPECT_EQ(noteFor,
                  c.icon == MessageIcon::Error ? MessageId::PortCannotOpen : MessageId::None);
        EXPECT_EQ(err.text(), c.expectedErr);
        EXPECT_EQ(out.text(), c.expectedOut);
    }
}

TEST(TerminalWindow, PrintsAStatusOrTitleLineOnlyWhenItChanges) {
    CapturedFile out;
    CapturedFile err;
    {
        TerminalWindow window(out.get(), err.get(), false);
        window.setTitle("Receiving Status - Wait To Return To Main Screen");
        window.setStatusLine("Status: Turn On Box Holding Channel Up");
        window.setStatusLine("Status: Turn On Box Holding Channel Up");
        window.setStatusLine("");
        window.setInfoLine("Uploading progress");
        window.setInfoLine("Uploading progress");
        window.setStatusLine("Status: Receiving Flash Database");
    }
    EXPECT_EQ(out.text(),
              "Receiving Status - Wait To Return To Main Screen\n"
              "Status: Turn On Box Holding Channel Up\n"
              "Uploading progress\n"
              "Status: Receiving Flash Database\n");
    EXPECT_EQ(err.text(), "");
}

// Piped output: a line at every tenth and at the end, the lost count on the progress lines,
// and a title line only when the count changes, however often the title is set.
TEST(TerminalWindow, PipedProgressPrintsTenthsAndTheLostCount) {
    CapturedFile out;
    CapturedFile err;
    {
        TerminalWindow window(out.get(), err.get(), false);
        window.setBarRange(flashBar, 0, 48);
        for (int packet = 1; packet <= 48; ++packet) {
            window.stepBar(flashBar, 1);
            const int lost = packet < 30 ? 0 : 2;
            const std::string title = "Receiving Status - Packets lost: " + std::to_string(lost);
            window.setLostPacketsTitle(title.c_str(), static_cast<std::uint16_t>(lost));
        }
    }
    const std::string text = out.text();
    EXPECT_EQ(err.text(), "");
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_EQ(countOf(text, "Receiving Status - Packets lost: 2\n"), 1);
    EXPECT_EQ(countOf(text, "Packets lost: 0"), 0) << text;
    const auto lines = linesOf(text);
    EXPECT_EQ(countOf(text, "Flash Data: "), 11) << text;  // 0 %, 10 % ... 100 %
    EXPECT_EQ(lines.front(), "Flash Data: 0/48 (0%)");
    EXPECT_EQ(lines.back(), "Flash Data: 48/48 (100%), packets lost: 2");
}

TEST(TerminalWindow, PipedProgressEndsAPartitionCutShortWithItsLastCount) {
    CapturedFile out;
    CapturedFile err;
    {
        TerminalWindow window(out.get(), err.get(), false);
        window.setBarRange(flashBar, 0, 48);
        window.stepBar(flashBar, 7);
        window.setBarRange(channelBar, 0, 16);
        window.setBarPosition(channelBar, 3);
        window.setStatusLine("Status: Transfer Complete");
    }
    EXPECT_EQ(out.text(),
              "Flash Data: 0/48 (0%)\n"
              "Flash Data: 7/48 (14%)\n"
              "Channel Database: 0/16 (0%)\n"
              "Channel Database: 3/16 (18%)\n"
              "Status: Transfer Complete\n");
}

TEST(TerminalWindow, TerminalProgressIsRedrawnInPlace) {
    CapturedFile out;
    CapturedFile err;
    {
        TerminalWindow window(out.get(), err.get(), true);
        window.setStatusLine("Status: Sending URT file");
        window.setBarRange(ControlId::UrtBar, 0, 4);
        for (int i = 0; i < 4; ++i) {
            window.stepBar(ControlId::UrtBar, 1);
        }
        window.showMessage("Packet NOT sent!", "Error", MessageIcon::Error,
                           MessageOwner::StatusDialog);
        window.setStatusLine("Status: Transfer Complete");
    }
    const std::string text = out.text();
    EXPECT_EQ(countOf(text, "\r"), 5) << text;  // the range, then each of 4 steps
    EXPECT_NE(text.find("4/4  "), std::string::npos) << text;
    // The drawn line is ended before the next line is printed.
    EXPECT_NE(text.find(" left\nStatus: Transfer Complete\n"), std::string::npos) << text;
    EXPECT_EQ(err.text(), "Error: Packet NOT sent!\n");
}

// A line that wraps can no longer be redrawn with a carriage return.
// A terminal that stops reading (Ctrl-S, a stalled session) must not hold up the transfer:
// the progress redraws that it cannot take now are skipped, and it catches up later.
TEST(TerminalWindow, ProgressNeverWaitsForATerminalThatStoppedReading) {
    vx20::test::PtyPair pty;  // nobody reads its master until the end
    std::FILE* terminal = std::fopen(pty.portName().c_str(), "w");
    ASSERT_NE(terminal, nullptr);
    CapturedFile err;
    const auto start = std::chrono::steady_clock::now();
    {
        TerminalWindow window(terminal, err.get(), true);
        window.setBarRange(ControlId::UrtBar, 0, 200000);
        for (int i = 0; i < 200000; ++i) {  // about 14 MB of redraws: far more than a pty holds
            window.stepBar(ControlId::UrtBar, 1);
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        const auto drawn = pty.readBoxSide(4096, 1000);
        EXPECT_NE(std::string(drawn.begin(), drawn.end()).find("URT file"), std::string::npos);
        while (!pty.readBoxSide(4096, 100).empty()) {  // let the window's last line out
        }
    }
    std::fclose(terminal);
}

TEST(TerminalWindow, TerminalProgressFitsEightyColumns) {
    CapturedFile out;
    CapturedFile err;
    {
        // The longest estimate: a five-digit rate and a whole transfer of almost 100 hours.
        std::int64_t now = 0;
        TerminalWindow window(out.get(), err.get(), true, [&now] { return now; });
        window.setPlannedPackets(3500000);
        window.setBarRange(1010, 0, 4080);  // Application Software, the longest name
        window.setLostPacketsTitle("Sending Status - Packets lost: 65535", 65535);
        now += 100;
        window.stepBar(1010, 1);
        window.setBarPosition(1010, 4079);
    }
    const std::string text = out.text();
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\r' || text[i] == '\n') {
            EXPECT_LE(i - start, 80u) << text.substr(start, i - start);
            start = i + 1;
        }
    }
    EXPECT_NE(text.find("4079/4080"), std::string::npos) << text;
    EXPECT_NE(text.find("lost 65535"), std::string::npos) << text;
    EXPECT_NE(text.find("20690 B/s  0:01/97h06 left"), std::string::npos) << text;
}

// The line as last drawn: what follows the last carriage return, less the trailing blanks.
std::string lastDrawn(const std::string& text) {
    std::string line = text.substr(text.rfind('\r') + 1);
    line = line.substr(0, line.find('\n'));
    return line.substr(0, line.find_last_not_of(' ') + 1);
}

// The rate and the times left on a terminal, measured by an injected clock: the packets
// moved one by one (2069 bytes each) over the time since the first partition began.
TEST(TerminalWindow, TerminalProgressShowsTheRateAndTheTimeLeft) {
    struct Case {
        const char* name;
        std::int64_t planned;  // 0: not known beforehand (a download)
        const char* before;    // drawn before any packet has moved
        const char* after;     // after 10 packets in 2 seconds
        const char* cutShort;  // after the box ended Flash Data early, the rate unchanged
    };
    const Case cases[] = {
        {"upload: the whole known beforehand", 300,
         "  Flash Data               0/100     0%    -- B/s    --/--    left",
         "  Flash Data              10/100    10% 10345 B/s  0:18/0:58 left",
         "  Channel Database         0/50      0% 10345 B/s  0:10/0:40 left"},
        {"download: later partitions still to come", 0,
         "  Flash Data               0/100     0%    -- B/s    --/--    left",
         "  Flash Data              10/100    10% 10345 B/s  0:18/0:18+ left",
         "  Channel Database         0/50      0% 10345 B/s  0:10/0:10+ left"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedFile out;
        CapturedFile err;
        std::int64_t now = 7000;  // any origin
        TerminalWindow window(out.get(), err.get(), true, [&now] { return now; });
        if (c.planned != 0) {
            window.setPlannedPackets(c.planned);
        }
        window.setBarRange(flashBar, 0, 100);
        EXPECT_EQ(lastDrawn(out.text()), c.before);
        for (int i = 0; i < 10; ++i) {
            now += 200;
            window.stepBar(flashBar, 1);
        }
        EXPECT_EQ(lastDrawn(out.text()), c.after);
        // The box ends Flash Data: its bar jumps to the end; 100 of 300 are behind us.
        window.setBarPosition(flashBar, 100);
        window.setBarRange(channelBar, 0, 50);
        EXPECT_EQ(lastDrawn(out.text()), c.cutShort);
        EXPECT_EQ(err.text(), "");
    }
}

// Piped output keeps its plain lines: no rate, no times, whatever the clock says.
TEST(TerminalWindow, PipedProgressHasNoEstimate) {
    CapturedFile out;
    CapturedFile err;
    std::int64_t now = 0;
    {
        TerminalWindow window(out.get(), err.get(), false, [&now] { return now; });
        window.setBarRange(flashBar, 0, 10);
        for (int i = 0; i < 10; ++i) {
            now += 200;
            window.stepBar(flashBar, 1);
        }
    }
    EXPECT_EQ(out.text().find("B/s"), std::string::npos) << out.text();
    EXPECT_EQ(linesOf(out.text()).back(), "Flash Data: 10/10 (100%)");
}

TEST(TerminalWindow, TicksTheChosenPartitionsOptions) {
    CapturedFile out;
    CapturedFile err;
    TerminalWindow window(out.get(), err.get(), false);
    window.setTickedPartitions({false, true, false, false, true});
    std::vector<bool> ticked;
    for (const auto& info : partitionTable) {
        ticked.push_back(window.isOptionTicked(info.optionId));
    }
    EXPECT_EQ(ticked, (std::vector<bool>{false, true, false, false, true}));
    window.pauseForAnimation(30);  // returns at once; nothing to see
    EXPECT_EQ(out.text(), "");
}

}  // namespace
}  // namespace vx20::cli
