#pragma once
// Dialog units: a quarter of the dialog font's average character width across, an
// eighth of its height down. Layouts in these units keep their proportions with any font.

#include <QFont>
#include <QRect>

namespace vx20::ui {

// The font every dialog uses: 8-point "MS Sans Serif", or the system's sans serif face
// of that size where it is missing.
QFont dialogFont();

class DialogUnits {
  public:
    explicit DialogUnits(const QFont& font);
    int toPixelsX(int units) const;
    int toPixelsY(int units) const;
    QRect toPixels(int x, int y, int width, int height) const;

  private:
    int averageCharWidth_;
    int charHeight_;
};

}  // namespace vx20::ui
