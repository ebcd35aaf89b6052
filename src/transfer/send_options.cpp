#include "format/partition.h"
#include "transfer/transfer_window.h"
#include "transfer/upload.h"

namespace vx20 {

namespace {
constexpr int groupWidth = 278;       // the "Send Options" group box keeps its width
constexpr int groupTallest = 65;      // its height at the start of the animation
constexpr int groupShortest = 15;     // and at its last frame
constexpr int animationFrameMs = 30;  // pause between two frames (about 1.5 s in all)
}  // namespace

int isUrtName(const char* text) {
    const char* dot = nullptr;
    for (const char* at = text; *at != '\0'; ++at) {
        if (*at == '.') {
            dot = at;
        }
    }
    if (dot == nullptr) {
        return 0;
    }
    const char* expected = "urt";
    for (int i = 0; i < 3; ++i) {
        const char c = dot[1 + i];  // the terminator ends a shorter rest: it matches nothing
        if (c != expected[i] && c != expected[i] - ('a' - 'A')) {
            return 0;
        }
    }
    return 1;
}

void collapseSendOptions(TransferWindow& window) {
    for (const auto& info : partitionTable) {
        window.showControl(info.optionId, false);
    }
    for (int height = groupTallest; height >= groupShortest; --height) {
        window.resizeControl(ControlId::SendOptionsGroup, groupWidth, height);
        window.repaint();
        window.pauseForAnimation(animationFrameMs);
    }
    window.showControl(ControlId::SendOptionsGroup, false);
    window.setStatusLine("");
    window.showControl(ControlId::StatusLine, true);
    window.repaint();
}

}  // namespace vx20
