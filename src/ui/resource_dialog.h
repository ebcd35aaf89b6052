#pragma once
// A dialog built from its layout table: every control placed in dialog units, named by
// its id, shown or hidden as the table says, in the table's order (the tab order).
// Escape does nothing in these dialogs; Enter presses the focused or the default button.

#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <map>

#include "dialogs/dialog_layout.h"

class QFrame;

namespace vx20::ui {

class ResourceDialog : public QDialog {
    Q_OBJECT
  public:
    explicit ResourceDialog(const DialogTable& table, QWidget* parent = nullptr);

    // The control with this id, or null.
    QWidget* control(int id) const;
    template <typename Widget>
    Widget* controlAs(int id) const {
        return qobject_cast<Widget*>(control(id));
    }

    // The area that holds the controls (the whole dialog but for a menu or status bar).
    QFrame* clientArea() const { return client_; }

    // Places the dialog in the middle of the screen it is on.
    void centreOnScreen();

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QFrame* client_;
    std::map<int, QWidget*> controls_;
    QPointer<QPushButton> defaultButton_;  // pressed by Enter when no button has the focus
};

}  // namespace vx20::ui
