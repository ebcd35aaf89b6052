#pragma once
// A TransferWindow that records every call, for tests: the log of calls in order, the
// last state of every control, and every message shown.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "port/message_pump.h"
#include "transfer/transfer_window.h"

namespace vx20::test {

class RecordingWindow : public vx20::TransferWindow {
  public:
    struct Bar {
        std::int32_t low = 0;
        std::int32_t high = 0;
        std::int32_t position = 0;
        vx20::Rgb colour{0, 0, 0};
        bool colourSet = false;
    };
    struct Message {
        std::string text;
        std::string caption;
        vx20::MessageIcon icon;
        vx20::MessageOwner owner;
    };

    // Every call in order, as "operation: argument" text, e.g. "setStatusLine: Status: Idle",
    // "showControl: 1007 show", "setBarRange: 1007 0 48", "stepBar: 1007 1",
    // "showMessage: Transfer Complete | Status".
    std::vector<std::string> log;
    std::string statusLine;
    std::string infoLine;
    std::string title;
    std::vector<std::string> titles;  // every title set, in order
    std::map<int, Bar> bars;
    std::map<int, bool> shown;  // last showControl per id
    std::map<int, std::string> labels;
    std::map<int, bool> ticked;  // option ticks; an id not listed counts as ticked
    std::vector<Message> messages;
    int repaints = 0;
    int pausedMs = 0;

    // Called when a message is shown (after it is recorded), e.g. to press Cancel.
    std::function<void(const Message&)> onMessage;

    // Messages whose caption is "Error".
    std::vector<std::string> errorTexts() const;
    // How many log lines start with `prefix`.
    int count(const std::string& prefix) const;

    void setStatusLine(const char* text) override;
    void setInfoLine(const char* text) override;
    void setTitle(const char* text) override;
    void repaint() override;
    void writePartitionLabels() override;
    void showControl(int id, bool show) override;
    void resizeControl(int id, int width, int height) override;
    void setBarColour(int barId, vx20::Rgb colour) override;
    void setBarRange(int barId, std::int32_t low, std::int32_t high) override;
    void setBarPosition(int barId, std::int32_t position) override;
    void stepBar(int barId, std::int32_t delta) override;
    bool isOptionTicked(int checkBoxId) override;
    void showMessage(const char* text, const char* caption, vx20::MessageIcon icon,
                     vx20::MessageOwner owner) override;
    void pauseForAnimation(int milliseconds) override;
};

// A pump that counts its calls and can run an action at each, e.g. to cancel at call k.
class CountingPump : public vx20::MessagePump {
  public:
    int calls = 0;
    std::function<void(int call)> onPump;
    void pumpOneMessage() override {
        ++calls;
        if (onPump) {
            onPump(calls);
        }
    }
};

}  // namespace vx20::test
