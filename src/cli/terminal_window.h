#pragma once
// The transfer window of the command line. Status, info and title changes become lines;
// the partition bars become progress lines, redrawn in place on a terminal and printed at
// every tenth and at the end when the output is a file or a pipe. On a terminal the line
// also shows the rate so far and the time left for the partition and the whole transfer.
// Error messages go to the error stream, everything else to the output stream.

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "platform/terminal.h"

#include "transfer/messages.h"
#include "transfer/transfer_window.h"

namespace vx20::cli {

class TerminalWindow final : public TransferWindow {
  public:
    // Milliseconds from a monotonic clock; any origin.
    using Clock = std::function<std::int64_t()>;

    // `interactive`: `out` is a terminal, so progress is redrawn in place. `clock`: where
    // the rate and the times left are measured; a steady clock unless given.
    TerminalWindow(std::FILE* out, std::FILE* err, bool interactive, Clock clock = {});
    ~TerminalWindow() override;

    // A line printed below each error message when it gives one for the message shown
    // (MessageId::None for one that names none): the port's name and the system's reason
    // below a failure of the port (see portFailureNote).
    void setErrorNote(std::function<std::string(MessageId shown)> note) {
        errorNote_ = std::move(note);
    }
    // Which send options count as ticked, in partition table order.
    void setTickedPartitions(const std::array<bool, partitionCount>& ticked) { ticked_ = ticked; }

    // Data packets the whole transfer announces, when known before it starts (an upload
    // has inspected its files). Otherwise the whole is the sum of the partitions announced
    // so far, marked "+" while partitions are still to come.
    void setPlannedPackets(std::int64_t packets) { plannedPackets_ = packets; }

    // Ends an open progress line, so that whatever is printed next starts on a line of its own.
    void finishProgress();

    void setStatusLine(const char* text) override;
    void setInfoLine(const char* text) override;
    void setTitle(const char* text) override;
    void setLostPacketsTitle(const char* text, std::uint16_t lost) override;
    void repaint() override;
    void writePartitionLabels() override {}
    void showControl(int id, bool show) override;
    void resizeControl(int /*id*/, int /*width*/, int /*height*/) override {}
    void setBarColour(int /*barId*/, Rgb /*colour*/) override {}
    void setBarRange(int barId, std::int32_t low, std::int32_t high) override;
    void setBarPosition(int barId, std::int32_t position) override;
    void stepBar(int barId, std::int32_t delta) override;
    bool isOptionTicked(int checkBoxId) override;
    void showMessage(const char* text, const char* caption, MessageIcon icon,
                     MessageOwner owner) override;
    void showTransferMessage(MessageId id, const char* text, const char* caption, MessageIcon icon,
                             MessageOwner owner) override;
    void pauseForAnimation(int /*milliseconds*/) override {}

  private:
    struct Bar {
        int id = 0;
        const char* name = "";
        std::int64_t low = 0;
        std::int64_t high = 0;
        std::int64_t position = 0;
        int printedTenth = -1;              // last tenth printed as a plain line
        std::int64_t printedPosition = -1;  // position of the last line printed or drawn
        bool ranged = false;                // its range was set: the transfer reached it
    };
    using ProgressLine = std::array<char, 160>;  // one progress line, lost count included
    Bar* findBar(int barId);
    void barChanged(Bar& bar);
    void printLine(const char* line);
    // Keeps `text` in `kept` and prints it on a line of its own when it is new and not empty.
    void keepAndPrintChange(std::string& kept, const char* text);
    // Writes the bar's progress line into `line`; returns its length.
    std::size_t progressText(const Bar& bar, ProgressLine& line) const;
    void drawInPlace(Bar& bar);
    void printPlain(Bar& bar, bool final);
    // The rate and the times left for the line on a terminal, into `text`.
    void estimateText(const Bar& bar, char* text, std::size_t size) const;

    std::FILE* out_;
    std::FILE* err_;
    bool interactive_;
    std::function<std::string(MessageId shown)> errorNote_;
    MessageId shown_{};  // the message a transfer is showing
    std::array<bool, partitionCount> ticked_{true, true, true, true, true};
    std::array<Bar, partitionCount + 1> bars_{};  // the five partitions and the .urt bar
    Bar* activeBar_ = nullptr;                    // the bar that moved last
    bool progressLineOpen_ = false;               // a progress line is drawn and not yet ended
    std::size_t drawnWidth_ = 0;                  // characters of the progress line on screen
    std::string status_;
    std::string info_;
    std::string title_;
    long lostShown_ = 0;  // lost-packet count of the last title line printed
    std::optional<platform::NonBlockingTerminal> drawTerminal_;  // for the progress line
    Clock clock_;
    std::int64_t startedMs_ = -1;      // when the first bar got its range
    std::int64_t steppedPackets_ = 0;  // packets the bars moved one by one: the rate's base
    std::int64_t plannedPackets_ = 0;  // 0: not known beforehand
};

}  // namespace vx20::cli
