#pragma once
// Dialog units: a quarter of the dialog font's average character width across, an
// eighth of its height down. Layouts in these units keep their proportions with any font.

#include <QFont>
#include <QRect>

namespace vx20::ui {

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
