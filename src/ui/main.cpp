// vx20-gui [FILE]: the desktop program. With FILE it uploads that file at once and ends
// when the upload's dialog closes.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>

#include "platform/platform.h"
#include "port/interruptible_link.h"
#include "ui/icons.h"
#include "ui/shell.h"

namespace {
constexpr int idlePumpSliceMs = 20;  // the dialogs stay alive during long reads
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The main dialog is hidden during a download: that must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    vx20::ui::loadIconResources();
    QApplication::setWindowIcon(QIcon(vx20::ui::icon::dish));

    const std::unique_ptr<vx20::SerialLink> port = vx20::platform::makeSerialLink();
    // Reads end early once Cancel (or the end of the program) is asked for, so a transfer
    // waiting up to 15 s for the box stops at once, and the dialogs are pumped while a
    // read waits; what is read and written is the same.
    vx20::InterruptibleLink link(*port);
    const std::unique_ptr<vx20::Priorities> priorities = vx20::platform::makePriorities();
    vx20::ui::Shell shell(
        link, *priorities, QFile::encodeName(QDir::currentPath()).toStdString(),
        [&link](vx20::MessagePump* pump) { link.setIdlePump(pump, idlePumpSliceMs); });
    link.watch(shell.state().cancelRequested);
    if (const std::optional<int> finished = shell.start(QApplication::arguments())) {
        return *finished;
    }
    return QApplication::exec();
}
