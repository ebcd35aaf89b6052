// vx20-gui [FILE]: the desktop program. With FILE it uploads that file at once and ends
// when the upload's dialog closes. --help and --version print and end.
#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "port/interruptible_link.h"
#include "ui/icons.h"
#include "ui/shell.h"

namespace {
constexpr int idlePumpSliceMs = 20;  // the dialogs stay alive during long reads

constexpr const char* usageText =
    "Usage: vx20-gui [FILE]\n"
    "VX20 Box Image Uploader/Downloader: copies a receiver's image between the receiver and\n"
    "this computer over a serial line.\n"
    "\n"
    "Without FILE the main dialog opens: Box to PC downloads the box's image into an image\n"
    "set, PC to box sends an image set or a .urt file back. With FILE (a .urt file, or an\n"
    "image set's .dat file) its upload opens at once, and the program ends when it is over.\n"
    "\n"
    "Settings come from config.ini in the working directory when there is one, which must\n"
    "hold a LastDir key; otherwise from this user's own settings file,\n"
    "$XDG_CONFIG_HOME/vx20/config.ini (~/.config/vx20/config.ini when XDG_CONFIG_HOME is\n"
    "not set), made with the defaults at the first start. Help > About names the file in use.\n"
    "Started here, it uses %s.\n"
    "\n"
    "  --help     show this text and end\n"
    "  --version  show the version and end\n";

// --help and --version are answered before Qt starts, so they work without a display.
// Any other argument is left to Qt and the program (a file to upload).
bool answeredInformationRequest(int argc, char** argv) {
    if (argc != 2) {
        return false;
    }
    if (std::strcmp(argv[1], "--help") == 0) {
        const vx20::SettingsPlaces places = vx20::platform::settingsPlaces();
        const vx20::SettingsFile file = vx20::locateSettingsFile(places);
        const std::string inUse = file.origin == vx20::SettingsOrigin::Nowhere
                                      ? "no settings file: " + places.whyNoUserFolder
                                      : file.path;
        std::printf(usageText, inUse.c_str());
        return true;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("vx20-gui %s\n", VX20_VERSION);
        return true;
    }
    return false;
}
}  // namespace

int main(int argc, char** argv) {
    if (answeredInformationRequest(argc, argv)) {
        return 0;
    }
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
        link, *priorities, vx20::platform::settingsPlaces(),
        [&link](vx20::MessagePump* pump) { link.setIdlePump(pump, idlePumpSliceMs); });
    link.watch(shell.state().cancelRequested);
    if (const std::optional<int> finished = shell.start(QApplication::arguments())) {
        return *finished;
    }
    return QApplication::exec();
}
