// vx20-gui [FILE]: the desktop program. With FILE it uploads that file at once and ends
// when the upload's dialog closes.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>

#include "port/interruptible_link.h"
#include "platform/posix/posix_priorities.h"
#include "platform/posix/posix_serial_link.h"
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

    vx20::PosixSerialLink port;
    // Reads end early once Cancel (or the end of the program) is asked for, so a transfer
    // waiting up to 15 s for the box stops at once; what is read and written is the same.
    vx20::InterruptibleLink link(port);
    vx20::PosixPriorities priorities;
    vx20::ui::Shell shell(
        link, priorities, QFile::encodeName(QDir::currentPath()).toStdString(),
        [&port](vx20::MessagePump* pump) { port.setIdlePump(pump, idlePumpSliceMs); });
    link.watch(shell.state().cancelRequested);
    if (const std::optional<int> finished = shell.start(QApplication::arguments())) {
        return *finished;
    }
    return QApplication::exec();
}
