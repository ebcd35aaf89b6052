/*
 * Records every TransferWindow call twice: once as the latest state of the matching field or map
 * entry, and once as an "operation: argument" line appended to log. Tests then read either the
 * final state or the exact order of calls. Queries such as errorTexts and count only read what the
 * setters recorded. isOptionTicked is the one call that answers from test-set state. showMessage
 * can hand each message to a callback.
 */
#include "support/recording_window.h"

namespace vx20::test {

std::vector<std::string> RecordingWindow::errorTexts() const {
    std::vector<std::string> texts;
    for (const auto& m : messages) {
        // The caption must match "Error" exactly; other captions, such as "Status", are left out.
        if (m.caption == "Error") {
            texts.push_back(m.text);
        }
    }
    return texts;
}

int RecordingWindow::count(const std::string& prefix) const {
    int n = 0;
    for (const auto& line : log) {
        // Finding the prefix at position 0 means the line starts with it; an empty prefix counts
        // every line.
        if (line.rfind(prefix, 0) == 0) {
            ++n;
        }
    }
    return n;
}

void RecordingWindow::setStatusLine(const char* text) {
    // The text is copied into statusLine first, and the log line is built from that copy.
    statusLine = text;
    log.push_back("setStatusLine: " + statusLine);
}

void RecordingWindow::setInfoLine(const char* text) {
    infoLine = text;
    log.push_back("setInfoLine: " + infoLine);
}

void RecordingWindow::setTitle(const char* text) {
    title = text;
    // title keeps only the latest value, while titles keeps every one in order.
    titles.push_back(title);
    log.push_back("setTitle: " + title);
}

void RecordingWindow::repaint() {
    ++repaints;
    log.push_back("repaint");
}

void RecordingWindow::writePartitionLabels() {
    for (const auto& p : vx20::partitionTable) {
        // Labels come from partitionTable, and a later call writes the same ids again.
        labels[p.labelId] = p.labelText;
    }
    log.push_back("writePartitionLabels");
}

void RecordingWindow::showControl(int id, bool show) {
    shown[id] = show;
    log.push_back("showControl: " + std::to_string(id) + (show ? " show" : " hide"));
}

void RecordingWindow::resizeControl(int id, int width, int height) {
    log.push_back("resizeControl: " + std::to_string(id) + " " + std::to_string(width) + " " +
                  std::to_string(height));
}

void RecordingWindow::setBarColour(int barId, vx20::Rgb colour) {
    // The map's operator[] creates a zeroed Bar for an unseen id, so a colour can be set before
    // any range.
    bars[barId].colour = colour;
    bars[barId].colourSet = true;
    log.push_back("setBarColour: " + std::to_string(barId) + " " + std::to_string(colour.red) +
                  "," + std::to_string(colour.green) + "," + std::to_string(colour.blue));
}

void RecordingWindow::setBarRange(int barId, std::int32_t low, std::int32_t high) {
    bars[barId].low = low;
    bars[barId].high = high;
    log.push_back("setBarRange: " + std::to_string(barId) + " " + std::to_string(low) + " " +
                  std::to_string(high));
}

void RecordingWindow::setBarPosition(int barId, std::int32_t position) {
    bars[barId].position = position;
    log.push_back("setBarPosition: " + std::to_string(barId) + " " + std::to_string(position));
}

void RecordingWindow::stepBar(int barId, std::int32_t delta) {
    // The delta is added with no clamp to the bar's range: a bar at 48 with range 0..48 stepped by
    // 1 holds 49.
    bars[barId].position += delta;
    log.push_back("stepBar: " + std::to_string(barId) + " " + std::to_string(delta));
}

bool RecordingWindow::isOptionTicked(int checkBoxId) {
    auto it = ticked.find(checkBoxId);
    // Only an id set to false reads as unticked; any id not in the map reads as ticked.
    return it == ticked.end() || it->second;
}

void RecordingWindow::showMessage(const char* text, const char* caption, vx20::MessageIcon icon,
                                  vx20::MessageOwner owner) {
    // The message is recorded before the callback runs, so the callback sees it as messages.back()
    // and in log.
    messages.push_back({text, caption, icon, owner});
    log.push_back("showMessage: " + std::string(text) + " | " + caption);
    if (onMessage) {
        onMessage(messages.back());
    }
}

void RecordingWindow::pauseForAnimation(int milliseconds) {
    // Pauses only add up in pausedMs; no time actually passes.
    pausedMs += milliseconds;
    log.push_back("pauseForAnimation: " + std::to_string(milliseconds));
}

}  // namespace vx20::test
