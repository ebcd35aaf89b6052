#include "ui/dialog_font.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <algorithm>

#include "dialogs/dialog_tables.h"
#include "ui/dialog_units.h"

namespace vx20::ui {
namespace {

constexpr int smallestPoints = 8;  // the dialogs' own font size
constexpr int largestPoints = 24;  // the search for a size that fits the titles ends here
// Room beside the title text, in lines of the title font: the window's icon and up to
// three buttons, each a square about a line and a half high, and the margins between.
constexpr int titleBarExtraLines = 8;

const DialogTable* const titledTables[] = {
    &mainDialogTable, &setupDialogTable, &receivingDialogTable, &sendingSetTable, &sendingUrtTable};

bool titlesFit(const QFont& font) {
    const DialogUnits units(font);
    return std::all_of(
        std::begin(titledTables), std::end(titledTables), [&](const DialogTable* table) {
            return units.toPixelsX(table->width) >= titleBarWidth(QString::fromUtf8(table->title));
        });
}

}  // namespace

int titleBarWidth(const QString& title) {
    QFont titleFont = QGuiApplication::font();
    titleFont.setBold(true);
    const QFontMetrics metrics(titleFont);
    return metrics.horizontalAdvance(title) + titleBarExtraLines * metrics.height();
}

QFont dialogFont() {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    int points = std::max(smallestPoints, QGuiApplication::font().pointSize());
    font.setPointSize(points);
    while (!titlesFit(font) && points < largestPoints) {
        font.setPointSize(++points);
    }
    return font;
}

}  // namespace vx20::ui
