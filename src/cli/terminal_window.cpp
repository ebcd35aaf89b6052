#include "cli/terminal_window.h"

#include <algorithm>
#include <cstring>

namespace vx20::cli {

namespace {

constexpr int barCells = 24;       // width of a drawn bar: the whole line stays within 80 columns
constexpr int tenthsInWhole = 10;  // plain output prints a line at every tenth
constexpr const char* urtBarName = "URT file";        // the label of a .urt upload's one bar
constexpr const char* lostMarker = "Packets lost: ";  // the lost-packet titles carry this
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

}  // namespace

TerminalWindow::TerminalWindow(std::FILE* out, std::FILE* err, bool interactive)
    : out_(out), err_(err), interactive_(interactive) {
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
        std::fputc('\n', out_);
        progressLineOpen_ = false;
        drawnWidth_ = 0;
    }
    std::fputs(line, out_);
    std::fputc('\n', out_);
    std::fflush(out_);
}

void TerminalWindow::finishProgress() {
    if (interactive_) {
        if (progressLineOpen_) {
            std::fputc('\n', out_);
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
        const int filled = percent * barCells / 100;
        char cells[barCells + 1];
        for (int i = 0; i < barCells; ++i) {
            cells[i] = i < filled ? '#' : '.';
        }
        cells[barCells] = '\0';
        length = std::snprintf(line.data(), line.size(), "  %-20s [%s] %5lld/%-5lld %3d%%",
                               bar.name, cells, done, whole, percent);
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
        std::fwrite(drawn.data(), 1, size, out_);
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
                                 MessageOwner owner) {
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
    if (owner == MessageOwner::MainWindow && portReason_) {
        const std::string reason = portReason_();
        if (!reason.empty()) {
            message += "  " + reason + '\n';
        }
    }
    std::FILE* stream = error ? err_ : out_;
    std::fputs(message.c_str(), stream);
    std::fflush(stream);
}

}  // namespace vx20::cli
