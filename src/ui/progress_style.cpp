/*
 * Builds the Qt style sheet that fills a progress bar's chunk with one exact colour on a white,
 * grey-bordered bar.
 */
#include "ui/progress_style.h"

namespace vx20::ui {

QString progressStyleSheet(Rgb colour) {
    return QStringLiteral(
               "QProgressBar { border: 1px solid gray; background-color: white; "
               "text-align: center; }"
               "QProgressBar::chunk { background-color: rgb(%1, %2, %3); }")
        .arg(colour.red)
        .arg(colour.green)
        .arg(colour.blue);
}

}  // namespace vx20::ui
