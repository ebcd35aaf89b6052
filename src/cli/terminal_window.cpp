#include "cli/terminal_window.h"
#include "cli/output.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "format/frame.h"

namespace vx20::cli {

namespace {

constexpr int tenthsInWhole = 10;                     // plain output prints a line at every tenth
constexpr const char* urtBarName = "URT file";        // the label of a .urt upload's one bar
constexpr const char* lostMarker = "Packets lost: ";  // the lost-packet titles carry this
constexpr std::int64_t msPerSecond = 1000;
constexpr std::int64_t secondsPerMinute = 60;
constexpr std::int64_t secondsPerHour = 3600;
constexpr std::int64_t hoursShown = 99;             // beyond, the time left is shown as ">99h"
constexpr std::int64_t largestRateInBytes = 99999;  // five digits; beyond, kB/s
constexpr std::int64_t bytesPerKilobyte = 1000;
using TimeText = std::array<char, 8>;
constexpr std::size_t keptTextCapacity = 512;  // status, info and title texts are far shorter

// The message text with a written-out "\n" also turned into a line break.
std::string messageLines(const char* text) {
    std::string lines;
    for (const char* p = text; *p != '\0'; ++p) {
        if (p[0] == '\\' && p[1] == 'n') {
            lines += '\n';
            ++p;
        } else {
            lines += *p;
        }
    }
    return lines;
}

int percentOf(std::int64_t low, std::int64_t high, std::int64_t position) {
    const std::int64_t span = high - low;
    if (span <= 0) {
        return position >= high ? 100 : 0;
    }
    const std::int64_t done = std::clamp<std::int64_t>(position - low, 0, span);
    return static_cast<int>(done * 100 / span);
}

std::int64_t steadyMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// "m:ss" below an hour, "NhMM" below 100 hours; rounded up, so 0:00 means done.
void formatTimeLeft(std::int64_t ms, TimeText& text) {
    const std::int64_t seconds = (std::max<std::int64_t>(ms, 0) + msPerSecond - 1) / msPerSecond;
    const long long minutes = seconds / secondsPerMinute;
    const long long hours = seconds / secondsPerHour;
    if (seconds < secondsPerHour) {
        std::snprintf(text.data(), text.size(), "%lld:%02lld", minutes,
                      static_cast<long long>(seconds % secondsPerMinute));
    } else if (hours <= hoursShown) {
        std::snprintf(text.data(), text.size(), "%lldh%02lld", hours, minutes % secondsPerMinute);
    } else {
        std::snprintf(text.data(), text.size(), ">%lldh", static_cast<long long>(hoursShown));
    }
}

}  // namespace

TerminalWindow::TerminalWindow(std::FILE* out, std::FILE* err, bool interactive, Clock clock)
    : out_(out), err_(err), interactive_(interactive), clock_(std::move(clock)) {
    if (!clock_) {
        clock_ = steadyMilliseconds;
    }
    for (std::size_t i = 0; i < partitionTable.size(); ++i) {
        bars_[i].id = partitionTable[i].barId;
        bars_[i].name = partitionTable[i].labelText;
    }
    bars_[partitionCount].id = ControlId::UrtBar;
    bars_[partitionCount].name = urtBarName;
    // Room for every text a transfer shows, taken now so that keeping them later does not
    // allocate while the port is open.
    status_.reserve(keptTextCapacity);
    info_.reserve(keptTextCapacity);
    title_.reserve(keptTextCapacity);
    // The progress line goes through a non-blocking way to the same terminal of its own
    // (the shell's stays as it is). Not a terminal: drawn through `out` as ever.
    if (interactive_) {
        drawTerminal_.emplace(out_);
    }
}

TerminalWindow::~TerminalWindow() {
    drawTerminal_.reset();
    finishProgress();
    std::fflush(out_);
    std::fflush(err_);
}

TerminalWindow::Bar* TerminalWindow::findBar(int barId) {
    for (Bar& bar : bars_) {
        if (bar.id == barId) {
            return &bar;
        }
    }
    return nullptr;
}

void TerminalWindow::printLine(const char* line) {
    if (progressLineOpen_) {
        put(out_, "\n");
        progressLineOpen_ = false;
        drawnWidth_ = 0;
    }
    put(out_, line);
    put(out_, "\n");
    std::fflush(out_);
}

void TerminalWindow::finishProgress() {
    if (interactive_) {
        if (progressLineOpen_) {
            put(out_, "\n");
            std::fflush(out_);
            progressLineOpen_ = false;
            drawnWidth_ = 0;
        }
    } else if (activeBar_ != nullptr) {
        printPlain(*activeBar_, true);
    }
    activeBar_ = nullptr;
}

// Written into a fixed buffer: the progress line is redrawn at every packet, and a
// transfer allocates nothing.
std::size_t TerminalWindow::progressText(const Bar& bar, ProgressLine& line) const {
    const int percent = percentOf(bar.low, bar.high, bar.position);
    const long long done = static_cast<long long>(bar.position - bar.low);
    const long long whole = static_cast<long long>(bar.high - bar.low);
    int length = 0;
    if (interactive_) {
        char estimate[48];
        estimateText(bar, estimate, sizeof estimate);
        length = std::snprintf(line.data(), line.size(), "  %-20s %5lld/%-5lld %3d%% %s", bar.name,
                               done, whole, percent, estimate);
    } else {
        length = std::snprintf(line.data(), line.size(), "%s: %lld/%lld (%d%%)", bar.name, done,
                               whole, percent);
    }
    std::size_t used = std::min(static_cast<std::size_t>(std::max(length, 0)), line.size() - 1);
    if (lostShown_ != 0) {
        length = std::snprintf(line.data() + used, line.size() - used, "%s%ld",
                               interactive_ ? "  lost " : ", packets lost: ", lostShown_);
        used = std::min(used + static_cast<std::size_t>(std::max(length, 0)), line.size() - 1);
    }
    return used;
}

// The rate is that of the packets moved one by one since the first partition began (a
// partition the box ends early jumps its bar, which says nothing of the line's speed);
// the times left divide the packets still to come by that rate.
void TerminalWindow::estimateText(const Bar& bar, char* text, std::size_t size) const {
    const std::int64_t elapsedMs = startedMs_ < 0 ? 0 : clock_() - startedMs_;
    if (steppedPackets_ <= 0 || elapsedMs <= 0) {
        std::snprintf(text, size, "   -- B/s    --/--    left");
        return;
    }
    std::int64_t announced = 0;
    std::int64_t moved = 0;
    int partitionsReached = 0;
    for (const Bar& each : bars_) {
        if (each.ranged) {
            announced += std::max<std::int64_t>(each.high - each.low, 0);
            moved += std::clamp<std::int64_t>(each.position - each.low, 0,
                                              std::max<std::int64_t>(each.high - each.low, 0));
            // The .urt bar is the whole transfer by itself.
            partitionsReached += &each == &bars_[partitionCount] ? partitionCount : 1;
        }
    }
    const int partitionsTicked = static_cast<int>(std::count(ticked_.begin(), ticked_.end(), true));
    const bool moreToCome = plannedPackets_ <= 0 && partitionsReached < partitionsTicked;
    const std::int64_t whole = plannedPackets_ > 0 ? plannedPackets_ : announced;
    const std::int64_t bytesPerSecond =
        steppedPackets_ * static_cast<std::int64_t>(fullPacketSize) * msPerSecond / elapsedMs;
    const auto msFor = [&](std::int64_t packets) {
        return std::max<std::int64_t>(packets, 0) * elapsedMs / steppedPackets_;
    };
    TimeText partitionLeft{};
    TimeText wholeLeft{};
    formatTimeLeft(msFor(bar.high - bar.position), partitionLeft);
    formatTimeLeft(msFor(whole - moved), wholeLeft);
    // Five digits hold every rate up to 921600 baud; kB/s beyond keeps the line's width.
    const bool inKilobytes = bytesPerSecond > largestRateInBytes;
    std::snprintf(
        text, size, "%5lld %s %5s/%s%s left",
        static_cast<long long>(inKilobytes ? bytesPerSecond / bytesPerKilobyte : bytesPerSecond),
        inKilobytes ? "kB/s" : "B/s", partitionLeft.data(), wholeLeft.data(),
        moreToCome ? "+" : "");
}

void TerminalWindow::drawInPlace(Bar& bar) {
    ProgressLine text;
    const std::size_t width = progressText(bar, text);
    // "\r", the text, and blanks over what is left of a longer line drawn before.
    std::array<char, std::tuple_size_v<ProgressLine> * 2> drawn{};
    std::size_t size = 0;
    drawn[size++] = '\r';
    std::memcpy(drawn.data() + size, text.data(), width);
    size += width;
    for (std::size_t i = width; i < drawnWidth_ && size < drawn.size(); ++i) {
        drawn[size++] = ' ';
    }
    progressLineOpen_ = true;
    if (drawTerminal_ && drawTerminal_->isOpen()) {
        // Never waits: a terminal that takes nothing now (Ctrl-S, a stalled remote session)
        // misses this redraw, not the box's next request. A part taken is redrawn whole next.
        std::fflush(out_);
        const long written = drawTerminal_->writeNow(drawn.data(), size);
        if (written != static_cast<long>(size)) {
            drawnWidth_ = std::max(drawnWidth_, width);
            return;
        }
    } else {
        put(out_, std::string_view(drawn.data(), size));
        std::fflush(out_);
    }
    drawnWidth_ = std::max(drawnWidth_, width);
    bar.printedPosition = bar.position;
}

void TerminalWindow::printPlain(Bar& bar, bool final) {
    if (bar.position == bar.printedPosition) {
        return;
    }
    const int tenth = percentOf(bar.low, bar.high, bar.position) / tenthsInWhole;
    const bool complete = bar.position >= bar.high;
    if (final || complete || tenth != bar.printedTenth) {
        bar.printedTenth = tenth;
        bar.printedPosition = bar.position;
        ProgressLine text;
        progressText(bar, text);
        printLine(text.data());
    }
}

void TerminalWindow::barChanged(Bar& bar) {
    if (activeBar_ != nullptr && activeBar_ != &bar) {
        finishProgress();
    }
    activeBar_ = &bar;
    if (interactive_) {
        if (bar.position != bar.printedPosition || !progressLineOpen_) {
            drawInPlace(bar);
        }
    } else {
        printPlain(bar, false);
    }
}

void TerminalWindow::setStatusLine(const char* text) {
    keepAndPrintChange(status_, text);
}

void TerminalWindow::setInfoLine(const char* text) {
    keepAndPrintChange(info_, text);
}

void TerminalWindow::keepAndPrintChange(std::string& kept, const char* text) {
    const bool changed = text[0] != '\0' && kept != text;
    kept = text;
    if (changed) {
        finishProgress();
        printLine(kept.c_str());
    }
}

void TerminalWindow::setTitle(const char* text) {
    if (title_ == text) {
        return;
    }
    title_ = text;
    printLine(title_.c_str());
}

void TerminalWindow::setLostPacketsTitle(const char* text, std::uint16_t lost) {
    if (title_ == text) {
        return;
    }
    title_ = text;
    // The transfers set this title after every packet: only a new count is worth a line.
    if (lost == lostShown_) {
        return;
    }
    lostShown_ = lost;
    printLine(title_.c_str());
    if (interactive_ && activeBar_ != nullptr) {
        drawInPlace(*activeBar_);
    }
}

void TerminalWindow::repaint() {
    if (interactive_) {
        std::fflush(out_);
    }
}

void TerminalWindow::showControl(int /*id*/, bool /*show*/) {}

void TerminalWindow::setBarRange(int barId, std::int32_t low, std::int32_t high) {
    Bar* bar = findBar(barId);
    if (bar == nullptr) {
        return;
    }
    bar->low = low;
    bar->high = high;
    bar->position = low;
    bar->ranged = true;
    if (startedMs_ < 0) {
        startedMs_ = clock_();
    }
    bar->printedTenth = -1;
    bar->printedPosition = -1;
    barChanged(*bar);
}

void TerminalWindow::setBarPosition(int barId, std::int32_t position) {
    Bar* bar = findBar(barId);
    if (bar == nullptr) {
        return;
    }
    bar->position = position;
    barChanged(*bar);
}

void TerminalWindow::stepBar(int barId, std::int32_t delta) {
    Bar* bar = findBar(barId);
    if (bar == nullptr) {
        return;
    }
    bar->position += delta;
    steppedPackets_ += std::max(delta, 0);
    barChanged(*bar);
}

bool TerminalWindow::isOptionTicked(int checkBoxId) {
    for (std::size_t i = 0; i < partitionTable.size(); ++i) {
        if (partitionTable[i].optionId == checkBoxId) {
            return ticked_[i];
        }
    }
    return false;
}

void TerminalWindow::showMessage(const char* text, const char* caption, MessageIcon icon,
                                 MessageOwner /*owner*/) {
    finishProgress();
    std::fflush(out_);
    // An error is introduced by its caption; any other message is its text alone.
    const bool error = icon == MessageIcon::Error;
    std::string message;
    if (error) {
        message = std::string(caption) + ": ";
    }
    message += messageLines(text);
    message += '\n';
    if (error && errorNote_) {
        const std::string note = errorNote_(shown_);
        if (!note.empty()) {
            message += "  " + note + '\n';
        }
    }
    std::FILE* stream = error ? err_ : out_;
    put(stream, message);
    std::fflush(stream);
}

void TerminalWindow::showTransferMessage(MessageId id, const char* text, const char* caption,
                                         MessageIcon icon, MessageOwner owner) {
    shown_ = id;
    showMessage(text, caption, icon, owner);
    shown_ = MessageId::None;
}

}  // namespace vx20::cli
