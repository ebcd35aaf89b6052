// Every dialog's controls as the user meets them: ids, kinds, texts, what is shown at the
// start, the tab order, the default buttons and the titles; and the keys Escape and Enter.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <functional>
#include <memory>

#include "dialogs/settings_texts.h"
#include "format/partition.h"
#include "port/priorities.h"
#include "settings/settings.h"
#include "support/fake_serial_link.h"
#include "ui/about_dialog.h"
#include "ui/dialog_font.h"
#include "ui/main_dialog.h"
#include "ui/setup_dialog.h"
#include "ui/status_dialog.h"

using namespace vx20;
using namespace vx20::ui;

namespace {

// One expected control of a dialog's client area; a dialog's rows are matched by index against the
// client area's direct children, so their order must be the order in which the dialog creates its
// controls.
struct Row {
    int id;  // -1: a control without id
    const char* kind;
    const char* text;  // an icon's picture path
    // Compared with isVisible() after the dialog has been shown and exposed, so a control hidden
    // by the dialog itself, or by a hidden parent, needs false here.
    bool shown;
};

// Everything one dialog must show: its objectName, its window title, its controls in creation
// order, and the ids of the push buttons that must be default; every push button whose id is not
// listed must not be default, so an empty list means no default button at all.
struct Expected {
    const char* name;
    const char* title;
    std::vector<Row> rows;
    std::vector<int> defaultButtons;
};

// The main dialog has no default button and six icon labels; iconsStayClearOfTheirGroupFrames
// counts the same six inside the two group boxes.
const Expected mainExpected{"103",
                            "VX20 Box Image Uploader/Downloader",
                            {
                                {1000, "QPushButton", "&Exit", true},
                                {1002, "QPushButton", "&PC to box", true},
                                {1003, "QPushButton", "&Box to PC", true},
                                {-1, "QLabel", ":/icons/arrow.svg", true},
                                {-1, "QLabel", ":/icons/box.svg", true},
                                {-1, "QLabel", ":/icons/pc.svg", true},
                                {-1, "QLabel", ":/icons/arrow.svg", true},
                                {-1, "QLabel", ":/icons/pc.svg", true},
                                {-1, "QLabel", ":/icons/box.svg", true},
                                {-1, "QGroupBox", "Download", true},
                                {-1, "QGroupBox", "Upload", true},
                            },
                            {}};

// The About box names the settings file in use: a user's own, of an ordinary length.
const std::string aboutSettingsPath = "/home/someone/.config/vx20/config.ini";
// Built from the same path that dialogs() hands to AboutDialog, so row 1029 can compare the
// label's text exactly; it is defined before aboutExpected in this file, so it is already
// constructed when aboutExpected takes its c_str() pointer, and it lives as long as that pointer
// is read.
const std::string aboutShown = aboutText(aboutSettingsPath);

const Expected aboutExpected{"112",
                             "About",
                             {
                                 {1016, "QPushButton", "OK", true},
                                 {-1, "QLabel", "Version " VX20_VERSION, true},
                                 {1029, "QLabel", aboutShown.c_str(), true},
                             },
                             {1016}};

// Setup is built with an empty port list, yet its combo box must still show COM1 as its current
// text.
const Expected setupExpected{"114",
                             "Setup",
                             {
                                 {1009, "QPushButton", "OK", true},
                                 {1010, "QPushButton", "Cancel", true},
                                 {-1, "QLabel", "Packet Length:", true},
                                 {1008, "QLineEdit", "Err", true},
                                 {-1, "QLabel", "Bytes", true},
                                 {-1, "QLabel", "Serial Port:", true},
                                 {1023, "QComboBox", "COM1", true},
                             },
                             {1009}};

// When receiving, every progress bar starts hidden while the status line and the line edits beside
// the bars stay visible.
const Expected receivingExpected{"104",
                                 "Receiving Status",
                                 {
                                     {1005, "QPushButton", "&Transfer", true},
                                     {1004, "QPushButton", "&Cancel", true},
                                     {1003, "QLineEdit", "Status: Idle", true},
                                     {1007, "QProgressBar", "", false},
                                     {1008, "QProgressBar", "", false},
                                     {1011, "QLineEdit", "", true},
                                     {1012, "QLineEdit", "", true},
                                     {1009, "QProgressBar", "", false},
                                     {1010, "QProgressBar", "", false},
                                     {1013, "QLineEdit", "", true},
                                     {1014, "QLineEdit", "", true},
                                     {1015, "QProgressBar", "", false},
                                     {1016, "QLineEdit", "", true},
                                 },
                                 {}};

// When sending an image set, the status line and every bar and line edit start hidden; only the
// buttons, the four check boxes, the group box and Resource show.
const Expected sendingSetExpected{"115",
                                  "Sending Status",
                                  {
                                      {1005, "QPushButton", "&Transfer", true},
                                      {1004, "QPushButton", "&Cancel", true},
                                      {1003, "QLineEdit", "Status: Idle", false},
                                      {1017, "QCheckBox", "&Flash Database", true},
                                      {1018, "QCheckBox", "&Receiver Database", true},
                                      {1019, "QCheckBox", "&Eeprom Database", true},
                                      {1020, "QCheckBox", "&Application Software", true},
                                      {1021, "QGroupBox", "Send Options", true},
                                      {1027, "QCheckBox", "Resource", true},
                                      {1007, "QProgressBar", "", false},
                                      {1008, "QProgressBar", "", false},
                                      {1011, "QLineEdit", "", false},
                                      {1012, "QLineEdit", "", false},
                                      {1009, "QProgressBar", "", false},
                                      {1010, "QProgressBar", "", false},
                                      {1013, "QLineEdit", "", false},
                                      {1014, "QLineEdit", "", false},
                                      {1015, "QProgressBar", "", false},
                                      {1016, "QLineEdit", "", false},
                                  },
                                  {}};

// This title is in lower case and its buttons carry no mnemonics, unlike the other status dialogs;
// Transfer is the default button here.
const Expected sendingUrtExpected{
    "131",
    "Sending status",
    {
        {1005, "QPushButton", "Transfer", true},
        {1004, "QPushButton", "Cancel", true},
        {1026, "QProgressBar", "", false},
        {1003, "QLineEdit", "", true},
        {1006, "QLineEdit", "Press Transfer to start uploading", true},
    },
    {1005}};

// Returns the text a control shows, chosen by kind. QAbstractButton comes first, so push buttons
// and check boxes both use text(). A label with an "iconPath" property gives that path instead of
// its text. Progress bars and any other kind give an empty string, which is what their rows hold.
QString textOf(QWidget* widget) {
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        return button->text();
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        const QVariant icon = label->property("iconPath");
        return icon.isValid() ? icon.toString() : label->text();
    }
    if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        return group->title();
    }
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        return edit->text();
    }
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        return combo->currentText();
    }
    return {};
}

// The rectangle (in the control's own coordinates) that the style leaves for its text.
QRect roomForText(QWidget* widget) {
    // Push buttons lose half of PM_ButtonMargin on the left and on the right; with a margin of 6
    // the contents rect shrinks by 3 on each side. A group box's room starts at its label rect and
    // spans the group's width less twice the label's x offset; a 200-wide group with its label at
    // x 8 leaves 184. Labels and every other kind fall back to contentsRect().
    QStyle* style = widget->style();
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, &option, button);
        return style->subElementRect(QStyle::SE_PushButtonContents, &option, button)
            .adjusted(margin / 2, 0, -margin / 2, 0);
    }
    if (auto* box = qobject_cast<QCheckBox*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        return style->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
    }
    if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.text = group->title();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        const QRect label =
            style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
        return {label.topLeft(), QSize(group->width() - 2 * label.x(), label.height())};
    }
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.lineWidth = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
        const QMargins margins = edit->textMargins();
        // A line edit keeps two more pixels clear on each side of its text.
        return style->subElementRect(QStyle::SE_LineEditContents, &option, edit)
            .marginsRemoved(margins)
            .adjusted(2, 0, -2, 0);
    }
    return widget->contentsRect();
}

// The size `text` takes in `widget`'s font, wrapped at `width` where the control wraps.
QSize textSize(QWidget* widget, const QString& text, int width) {
    const QFontMetrics metrics(widget->font());
    const auto* label = qobject_cast<QLabel*>(widget);
    // Only a label with word wrap on may break lines. Every other control measures on a single
    // line. TextShowMnemonic keeps each '&' out of the width.
    const int flags =
        Qt::TextShowMnemonic |
        (label != nullptr && label->wordWrap() ? int(Qt::TextWordWrap) : int(Qt::TextSingleLine));
    // The height of 10000 leaves room for any number of wrapped lines, so only the width limits
    // the result.
    QSize size = metrics.boundingRect(QRect(0, 0, width, 10000), flags, text).size();
    // In whole lines of the font's height (the layout rounds a fractional height up).
    const int lines = std::max(1, qRound(double(size.height()) / metrics.lineSpacing()));
    size.setHeight(lines * metrics.height() + (lines - 1) * metrics.leading());
    return size;
}

// Where a label draws its pixmap, centred, in the coordinates of its parent.
QRect pixmapRect(QLabel* icon) {
    // deviceIndependentSize() gives the pixmap's size in logical pixels, so a pixmap made at a
    // high device pixel ratio is measured at the size it is drawn.
    const QSize size = icon->pixmap().deviceIndependentSize().toSize();
    QRect drawn(QPoint(), size);
    drawn.moveCenter(icon->geometry().center());
    return drawn;
}

// The desktop's font at a size for the length of a test, as the user may have chosen it.
class ScopedDesktopFont {
  public:
    // Saves the application font, then sets only its point size, so family and style stay as the
    // desktop gave them; the destructor puts the saved font back, and copying is deleted so that
    // it is restored just once.
    explicit ScopedDesktopFont(int points) : saved_(QApplication::font()) {
        QFont font = saved_;
        font.setPointSize(points);
        QApplication::setFont(font);
    }
    ~ScopedDesktopFont() { QApplication::setFont(saved_); }
    ScopedDesktopFont(const ScopedDesktopFont&) = delete;
    ScopedDesktopFont& operator=(const ScopedDesktopFont&) = delete;

  private:
    QFont saved_;
};

// The desktop font sizes the layout tests run at: small, common and large.
void desktopFontSizes() {
    // The data function shared by the three layout tests; each row is named by its size, such as
    // "9pt", and fills the "points" column that the tests read with QFETCH.
    QTest::addColumn<int>("points");
    for (int points : {6, 8, 9, 10, 11, 12, 14, 16}) {
        QTest::addRow("%dpt", points) << points;
    }
}

bool takesTabFocus(QWidget* widget) {
    // All bits of Qt::TabFocus must be set, so TabFocus, StrongFocus and WheelFocus count, while
    // ClickFocus and NoFocus do not.
    return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

}  // namespace

// Its members are built in declaration order, so the link, priorities, settings and state all
// exist before services_ binds to them.
class DialogLayoutTest : public QObject {
    Q_OBJECT

    test::FakeSerialLink link_;
    NoPriorities priorities_;
    Settings settings_;
    TransferState state_;
    TransferServices services_{link_, priorities_, settings_, state_, {}};

    // Each dialog, made fresh, with what it should hold.
    std::vector<std::pair<std::function<std::unique_ptr<ResourceDialog>()>, const Expected*>>
    dialogs() {
        // Each call returns fresh factories, so each test builds and destroys its own dialogs. The
        // status and setup factories capture this and use settings_ and services_, so they must
        // not outlive the test object.
        return {
            {[] { return std::make_unique<MainDialog>(); }, &mainExpected},
            {[] { return std::make_unique<AboutDialog>(aboutSettingsPath); }, &aboutExpected},
            {[this] {
                 return std::make_unique<SetupDialog>(settings_, std::vector<std::string>{});
             },
             &setupExpected},
            {[this] {
                 return std::make_unique<StatusDialog>(StatusKind::Receiving, services_, "x.dat",
                                                       nullptr);
             },
             &receivingExpected},
            {[this] {
                 return std::make_unique<StatusDialog>(StatusKind::SendingImageSet, services_,
                                                       "x.dat", nullptr);
             },
             &sendingSetExpected},
            {[this] {
                 return std::make_unique<StatusDialog>(StatusKind::SendingUrt, services_, "x.urt",
                                                       nullptr);
             },
             &sendingUrtExpected},
        };
    }

  private slots:
    // For each dialog: its name and title, then each control's kind, id, text and visibility
    // against its row, then the tab order, the starting focus and the default buttons.
    void controlsInCreationOrder() {
        for (const auto& [make, expected] : dialogs()) {
            const std::unique_ptr<ResourceDialog> dialog = make();
            dialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
            QCOMPARE(dialog->objectName(), QString::fromUtf8(expected->name));
            QCOMPARE(dialog->windowTitle(), QString::fromUtf8(expected->title));

            // Direct children come back in the order they were added to the client area, which is
            // what lets row i match control i.
            const QList<QWidget*> controls =
                dialog->clientArea()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
            // The counts are compared first, so controls.at(i) stays in range for every row.
            QCOMPARE(controls.size(), static_cast<qsizetype>(expected->rows.size()));
            QList<QWidget*> tabbable;
            for (std::size_t i = 0; i < expected->rows.size(); ++i) {
                const Row& row = expected->rows[i];
                QWidget* widget = controls.at(static_cast<qsizetype>(i));
                const QString where =
                    QStringLiteral("dialog %1, row %2").arg(expected->name).arg(i);
                QVERIFY2(widget->inherits(row.kind), qPrintable(where));
                // A row with id -1 needs an empty objectName; any other id must equal the
                // control's objectName written as a number.
                QCOMPARE(widget->objectName(), row.id < 0 ? QString() : QString::number(row.id));
                QCOMPARE(textOf(widget), QString::fromUtf8(row.text));
                QVERIFY2(widget->isVisible() == row.shown, qPrintable(where));
                if (row.id >= 0) {
                    // control(id) must return this very widget, not just a widget of the same
                    // kind.
                    QCOMPARE(dialog->control(row.id), widget);
                }
                if (takesTabFocus(widget)) {
                    tabbable.append(widget);
                }
            }
            // The tab order is the order of creation.
            QVERIFY(!tabbable.isEmpty());
            // Walks the focus chain from the first tabbable control. After each comparison it
            // steps forward past every widget that lacks tab focus, lives in another window, or is
            // not a direct child of the client area, such as the inner parts of a compound
            // control. The step after the last control is never compared.
            QWidget* next = tabbable.front();
            for (QWidget* expectedNext : tabbable) {
                QCOMPARE(next, expectedNext);
                do {
                    next = next->nextInFocusChain();
                } while (!takesTabFocus(next) || next->window() != dialog.get() ||
                         !dialog->clientArea()->isAncestorOf(next) ||
                         next->parentWidget() != dialog->clientArea());
            }
            // The focus starts on the first button.
            QCOMPARE(QApplication::focusWidget(), tabbable.front());
            // With the focus off every button, Enter goes to the dialog's default button.
            QApplication::focusWidget()->clearFocus();
            // For each push button, isDefault() must match whether its id appears in
            // defaultButtons; check boxes and other kinds are skipped.
            for (std::size_t i = 0; i < expected->rows.size(); ++i) {
                if (auto* button = qobject_cast<QPushButton*>(controls.at(qsizetype(i)))) {
                    const int id = expected->rows[i].id;
                    const bool isDefault = std::count(expected->defaultButtons.begin(),
                                                      expected->defaultButtons.end(), id) > 0;
                    QVERIFY2(button->isDefault() == isDefault, qPrintable(QString::number(id)));
                }
            }
        }
    }

    // Each label under the main dialog's client area, at any depth, must hold a pixmap that
    // converts to a non-null image, and the window needs an icon; the dialog is never shown.
    void iconsAreDrawn() {
        MainDialog dialog;
        for (QLabel* label : dialog.clientArea()->findChildren<QLabel*>()) {
            QVERIFY(!label->pixmap().isNull());
            QVERIFY(!label->pixmap().toImage().isNull());
        }
        QVERIFY(!dialog.windowIcon().isNull());
    }

    // Escape must neither hide any dialog nor emit finished(), so a stray Escape cannot end a
    // dialog or a transfer.
    void escapeLeavesTheDialogsOpen() {
        for (const auto& [make, expected] : dialogs()) {
            const std::unique_ptr<ResourceDialog> dialog = make();
            dialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
            QSignalSpy finished(dialog.get(), &QDialog::finished);
            QTest::keyClick(dialog.get(), Qt::Key_Escape);
            QVERIFY2(dialog->isVisible(), expected->name);
            QCOMPARE(finished.count(), 0);
        }
    }

    // Return is sent to the dialog itself, not to the button, so the OK button has to act as the
    // default button to close the box as Accepted.
    void enterPressesTheAboutBoxesOk() {
        AboutDialog dialog(aboutSettingsPath);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::keyClick(&dialog, Qt::Key_Return);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // No text is cut off: each button's, check box's, label's and group title's text fits
    // the room its control leaves for it, in every dialog.
    void everyTextFitsItsControl_data() { desktopFontSizes(); }
    // Runs once for each font size from desktopFontSizes(), measuring each direct child of each
    // dialog against the room its style leaves.
    void everyTextFitsItsControl() {
        QFETCH(int, points);
        const ScopedDesktopFont desktop(points);
        for (const auto& [make, expected] : dialogs()) {
            const std::unique_ptr<ResourceDialog> dialog = make();
            dialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
            // Only status dialogs get their partition labels written, so those texts are measured
            // too.
            auto* status = dynamic_cast<StatusDialog*>(dialog.get());
            if (status != nullptr) {
                status->writePartitionLabels();  // the partition names beside the bars
            }
            const auto check = [&](QWidget* widget) {
                const QString text = textOf(widget);
                // Empty texts and resource paths starting with ':' belong to progress bars and
                // icons; combo boxes are skipped as a whole.
                if (text.isEmpty() || text.startsWith(':') || qobject_cast<QComboBox*>(widget)) {
                    return;  // icons; the port field scrolls a long path
                }
                const QRect room = roomForText(widget);
                const QSize needed = textSize(widget, text, room.width());
                const QString where = QStringLiteral("dialog %1, \"%2\": needs %3x%4, has %5x%6")
                                          .arg(expected->name, text)
                                          .arg(needed.width())
                                          .arg(needed.height())
                                          .arg(room.width())
                                          .arg(room.height());
                // Both sizes must fit: a text 120 wide and 33 high fails in a room 118x40 even
                // though its height fits, and the message gives both sizes.
                QVERIFY2(needed.width() <= room.width() && needed.height() <= room.height(),
                         qPrintable(where));
            };
            for (QWidget* widget :
                 dialog->clientArea()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                check(widget);
            }
            // Every status line a transfer writes.
            auto* statusLine = dialog->controlAs<QLineEdit>(1003);
            for (const PartitionInfo& info : partitionTable) {
                if (status != nullptr && statusLine != nullptr) {
                    for (const char* line : {info.receivingStatus, info.sendingStatus}) {
                        statusLine->setText(QString::fromUtf8(line));
                        check(statusLine);
                    }
                }
            }
        }
    }

    // Every window is as wide as its title bar needs, so no window manager cuts a title.
    void everyWindowHoldsItsTitle_data() { desktopFontSizes(); }
    // Each dialog is built at each font size but never shown. A frameless window draws no title
    // bar and is skipped; any other must be at least titleBarWidth() of its title wide.
    void everyWindowHoldsItsTitle() {
        QFETCH(int, points);
        const ScopedDesktopFont desktop(points);
        for (const auto& [make, expected] : dialogs()) {
            const std::unique_ptr<ResourceDialog> dialog = make();
            if (dialog->windowFlags().testFlag(Qt::FramelessWindowHint)) {
                continue;
            }
            QVERIFY2(dialog->width() >= titleBarWidth(dialog->windowTitle()),
                     qPrintable(QStringLiteral("%1: %2 < %3")
                                    .arg(dialog->windowTitle())
                                    .arg(dialog->width())
                                    .arg(titleBarWidth(dialog->windowTitle()))));
        }
    }

    // The main dialog's icons sit inside their group frames, clear of the frame lines
    // and of the group titles.
    void iconsStayClearOfTheirGroupFrames_data() { desktopFontSizes(); }
    // Each icon's drawn pixmap is tested against each group box's frame. The frame and label rects
    // are moved by group->pos() into the client area's coordinates, the same ones pixmapRect uses
    // for the icons.
    void iconsStayClearOfTheirGroupFrames() {
        QFETCH(int, points);
        const ScopedDesktopFont desktop(points);
        MainDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QList<QGroupBox*> groups = dialog.clientArea()->findChildren<QGroupBox*>();
        QCOMPARE(groups.size(), 2);
        int inside = 0;
        for (QLabel* icon : dialog.clientArea()->findChildren<QLabel*>()) {
            const QRect drawn = pixmapRect(icon);
            for (QGroupBox* group : groups) {
                QStyleOptionGroupBox option;
                option.initFrom(group);
                option.text = group->title();
                option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
                const QRect frame = group->style()
                                        ->subControlRect(QStyle::CC_GroupBox, &option,
                                                         QStyle::SC_GroupBoxFrame, group)
                                        .translated(group->pos());
                const QRect title = group->style()
                                        ->subControlRect(QStyle::CC_GroupBox, &option,
                                                         QStyle::SC_GroupBoxLabel, group)
                                        .translated(group->pos());
                // An icon whose picture misses a frame is not counted for that group.
                if (!frame.intersects(drawn)) {
                    continue;
                }
                ++inside;
                // One clear pixel between the picture and the frame line on every side.
                const QRect clear = frame.adjusted(2, 2, -2, -2);
                QVERIFY2(clear.contains(drawn) && !title.intersects(drawn),
                         qPrintable(QStringLiteral("icon at %1,%2 %3x%4, group %5")
                                        .arg(drawn.x())
                                        .arg(drawn.y())
                                        .arg(drawn.width())
                                        .arg(drawn.height())
                                        .arg(group->title())));
            }
        }
        // Six counted pairs: each of the six icons has to meet a frame.
        QCOMPARE(inside, 6);
    }

    void dialogUnitsKeepTheProportions() {
        // 186 x 95 dialog units: the main dialog's controls area is about twice as wide
        // as high, as laid out, whatever the font.
        MainDialog dialog;
        const QSize size = dialog.clientArea()->size();
        const QWidget* exitButton = dialog.control(1000);
        QVERIFY(size.width() > size.height());
        // "&Exit" sits at the bottom right: 129/186 across, 74/95 down.
        QVERIFY(std::abs(double(exitButton->x()) / size.width() - 129.0 / 186) < 0.02);
        // 129/186 is about 0.694 and 74/95 about 0.779; the Exit button's position, taken as a
        // fraction of the client area, must be within 0.02 of each.
        QVERIFY(std::abs(double(exitButton->y()) / size.height() - 74.0 / 95) < 0.02);
    }
};

// Builds the application and runs the private slots in declaration order, feeding each test that
// has a _data function one run per data row.
QTEST_MAIN(DialogLayoutTest)
#include "dialog_layout_test.moc"
