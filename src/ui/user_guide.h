#pragma once
// The user guide: an HTML file shown in the user's web browser.

#include <QString>
#include <QUrl>
#include <functional>

class QWidget;

namespace vx20::ui {

// Where the guide is: installed beside the program (<bindir>/../share/doc/vx20/), else in
// the source tree the program was built from (running from the build folder). When it is
// in neither, the installed place, where it should be.
QString findUserGuide(const QString& programDir, const QString& sourceDir);

// How Help finds the guide and opens it; tests put their own in.
struct HelpServices {
    std::function<QString()> guidePath;        // the guide's path
    std::function<bool(const QUrl&)> openUrl;  // true when a browser took the URL
};

// The guide beside this program or in its source tree; the desktop's browser.
HelpServices defaultHelpServices();

// Opens the guide; a guide that is missing, or that no browser would show, is told in a
// message owned by `owner` that names the file.
void openUserGuide(const HelpServices& help, QWidget* owner);

}  // namespace vx20::ui
