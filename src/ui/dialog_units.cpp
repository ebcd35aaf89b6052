#include "ui/dialog_units.h"

#include <QFontMetrics>

namespace vx20::ui {
namespace {

constexpr int horizontalUnitsPerChar = 4;  // dialog units across one average character
constexpr int verticalUnitsPerChar = 8;    // dialog units down one character height
// The letters whose mean width counts as the average character width.
constexpr const char* averagingAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr int averagingAlphabetLength = 52;  // its letters

// a * b / c rounded to the nearest integer.
int scaleRounded(int a, int b, int c) {
    return (a * b + c / 2) / c;
}

}  // namespace

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const int alphabetWidth = metrics.horizontalAdvance(QString::fromLatin1(averagingAlphabet));
    averageCharWidth_ = scaleRounded(alphabetWidth, 1, averagingAlphabetLength);
    charHeight_ = metrics.height();
}

int DialogUnits::toPixelsX(int units) const {
    return scaleRounded(units, averageCharWidth_, horizontalUnitsPerChar);
}

int DialogUnits::toPixelsY(int units) const {
    return scaleRounded(units, charHeight_, verticalUnitsPerChar);
}

QRect DialogUnits::toPixels(int x, int y, int width, int height) const {
    return {toPixelsX(x), toPixelsY(y), toPixelsX(width), toPixelsY(height)};
}

}  // namespace vx20::ui
