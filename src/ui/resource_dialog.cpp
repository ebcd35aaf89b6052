/*
 * Builds a fixed-size dialog from a DialogTable. The constructor picks window flags from the
 * table's frame kind and converts each control row's dialog units to pixels using the dialog font.
 * It then creates the matching Qt widget inside a client frame and records it by id. Rows are
 * created in table order, so that order is also the focus order. control() later finds widgets by
 * id, and keyPressEvent uses the recorded default button to answer Enter while swallowing Escape.
 */
#include "ui/resource_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "ui/dialog_font.h"
#include "ui/dialog_units.h"
#include "ui/icons.h"
#include "ui/progress_style.h"

namespace vx20::ui {
namespace {

// These are dialog units. A combo row's table height covers its dropped list too, so its field is
// cut to comboFieldUnits and the rest decides the list length.
constexpr int comboFieldUnits = 12;  // height of a combo box's field, without its list
constexpr int comboItemUnits = 8;    // height of one entry of its dropped list
constexpr int aboutFrameWidth = 2;   // the raised border of a dialog without title bar

// Picks the title-bar decorations for a frame kind. A value outside the three cases falls back to
// a titled dialog without close or minimise buttons.
Qt::WindowFlags flagsFor(DialogFrame frame) {
    const Qt::WindowFlags titled =
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
    switch (frame) {
        case DialogFrame::CloseAndMinimise:
            return titled | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint;
        case DialogFrame::CloseBox:
            return titled | Qt::WindowCloseButtonHint;
        case DialogFrame::NoTitleBar:
            return Qt::Dialog | Qt::FramelessWindowHint;
    }
    return titled;
}

QWidget* createControl(const ControlRow& control, const QRect& rect, QWidget* parent) {
    const QString text = QString::fromUtf8(control.text);
    switch (control.kind) {
        case ControlKind::PushButton:
        case ControlKind::DefaultButton: {
            auto* button = new QPushButton(text, parent);
            // Enter is decided by the dialog (keyPressEvent), never by a button taking
            // the default role when it gets the focus.
            button->setAutoDefault(false);
            button->setDefault(control.kind == ControlKind::DefaultButton);
            return button;
        }
        case ControlKind::Icon: {
            auto* label = new QLabel(parent);
            // The pixmap is square, fitted to the shorter side of the control's box.
            const int side = std::min(rect.width(), rect.height());
            const QString path = iconPath(control.text);
            label->setPixmap(QIcon(path).pixmap(side, side));
            label->setAlignment(Qt::AlignCenter);
            label->setProperty("iconPath", path);
            return label;
        }
        case ControlKind::GroupBox:
            return new QGroupBox(text, parent);
        case ControlKind::Text:
        case ControlKind::CentredText: {
            auto* label = new QLabel(text, parent);
            label->setWordWrap(true);
            label->setAlignment(control.kind == ControlKind::Text
                                    ? Qt::AlignLeft | Qt::AlignTop
                                    : Qt::AlignHCenter | Qt::AlignTop);
            return label;
        }
        case ControlKind::Edit:
        case ControlKind::ReadOnlyEdit:
        case ControlKind::CentredReadOnlyEdit: {
            auto* edit = new QLineEdit(text, parent);
            edit->setReadOnly(control.kind != ControlKind::Edit);
            if (control.kind == ControlKind::CentredReadOnlyEdit) {
                edit->setAlignment(Qt::AlignCenter);
            }
            return edit;
        }
        case ControlKind::CheckBox:
            return new QCheckBox(text, parent);
        case ControlKind::ProgressBar: {
            auto* bar = new QProgressBar(parent);
            bar->setTextVisible(false);
            bar->setRange(0, 100);  // the transfers set the real range before they show it
            bar->setValue(0);
            bar->setStyleSheet(progressStyleSheet(defaultBarColour));
            return bar;
        }
        case ControlKind::ComboBox: {
            auto* combo = new QComboBox(parent);
            combo->setEditable(true);
            combo->setInsertPolicy(QComboBox::NoInsert);
            // Sets how many entries fit below the field within the row's full table height, at
            // least one. A height of 60 gives (60-12)/8 = 6 entries; a height of 15 gives 3/8 = 0,
            // raised to 1.
            combo->setMaxVisibleItems(
                std::max(1, (control.height - comboFieldUnits) / comboItemUnits));
            return combo;
        }
    }
    return nullptr;
}

}  // namespace

ResourceDialog::ResourceDialog(const DialogTable& table, QWidget* parent)
    : QDialog(parent, flagsFor(table.frame)), client_(new QFrame(this)) {
    loadIconResources();
    setObjectName(QString::number(table.resourceId));
    setWindowTitle(QString::fromUtf8(table.title));
    setFont(dialogFont());
    // The font is set first because DialogUnits reads it, and every pixel size below is derived
    // from that font.
    const DialogUnits units(font());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // With a fixed size constraint the dialog takes the client frame's fixed size, plus any menu
    // or status bar added to the layout, and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(client_);
    client_->setFixedSize(units.toPixelsX(table.width), units.toPixelsY(table.height));
    if (table.frame == DialogFrame::NoTitleBar) {
        client_->setFrameStyle(QFrame::Panel | QFrame::Raised);
        client_->setLineWidth(aboutFrameWidth);
    }

    for (const ControlRow& row : table.controls) {
        QRect rect = units.toPixels(row.x, row.y, row.width, row.height);
        if (row.kind == ControlKind::ComboBox) {
            // Only the field's height is placed here. createControl still sees the row's full
            // height for the list length.
            rect.setHeight(units.toPixelsY(comboFieldUnits));
        }
        QWidget* widget = createControl(row, rect, client_);
        widget->setGeometry(rect);
        // Rows with noId get no object name and are not stored, so control() returns null for
        // them.
        if (row.id != noId) {
            widget->setObjectName(QString::number(row.id));
            controls_[row.id] = widget;
        }
        if (row.kind == ControlKind::DefaultButton) {
            // If several rows are default buttons, the last one created is the one Enter presses.
            defaultButton_ = qobject_cast<QPushButton*>(widget);
        }
        if (row.kind == ControlKind::GroupBox) {
            // A group box only frames the controls in it: clicks go through to them. (It
            // stays in its place among its siblings, which keeps the order of creation.)
            widget->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        widget->setVisible(row.shownAtStart);
    }
    // The size is settled before centring, because centreOnScreen works from the frame geometry.
    adjustSize();
    centreOnScreen();
}

// This is a lookup only; the widgets belong to the client frame as their Qt parent.
QWidget* ResourceDialog::control(int id) const {
    const auto found = controls_.find(id);
    return found == controls_.end() ? nullptr : found->second;
}

void ResourceDialog::centreOnScreen() {
    const QScreen* target = screen();
    // Without a screen the dialog stays where it is.
    if (target == nullptr) {
        return;
    }
    // The frame geometry includes the window frame, so the whole window is centred on the screen's
    // available area.
    QRect frame = frameGeometry();
    frame.moveCenter(target->availableGeometry().center());
    move(frame.topLeft());
}

void ResourceDialog::keyPressEvent(QKeyEvent* event) {
    // Accepting the key keeps QDialog from treating Escape as a reject.
    if (event->key() == Qt::Key_Escape) {
        event->accept();  // Escape leaves these dialogs as they are
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter presses the button that has the focus, else the default button, if any.
        event->accept();
        auto* focused = qobject_cast<QPushButton*>(focusWidget());
        QPushButton* target = focused != nullptr ? focused : defaultButton_.data();
        // A disabled or hidden target is not clicked, but the key is still consumed.
        if (target != nullptr && target->isEnabled() && target->isVisible()) {
            target->click();
        }
        return;
    }
    // All other keys get QDialog's usual handling.
    QDialog::keyPressEvent(event);
}

}  // namespace vx20::ui
