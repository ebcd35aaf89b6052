#pragma once
// Answers the modal windows a test opens: a timer watches for the first modal window that
// matches and acts on it from inside its own event loop. Bounded: a window that never
// comes is reported, not waited for.

#include <QApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

namespace vx20::test {

inline constexpr int modalWaitMs = 10000;  // the longest a test waits for a window to open

// What a message box said.
struct SeenMessage {
    QString text;
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QWidget* owner = nullptr;
};

// Calls `action` once on the first modal window for which `match` is true. `missed` is
// set when none came in time.
inline void whenModal(std::function<bool(QWidget*)> match, std::function<void(QWidget*)> action,
                      std::shared_ptr<bool> missed = nullptr) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    const QDeadlineTimer deadline(modalWaitMs);
    QObject::connect(timer, &QTimer::timeout, [=] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal->isVisible() && match(modal)) {
            timer->stop();
            timer->deleteLater();
            action(modal);
            return;
        }
        if (deadline.hasExpired()) {
            timer->stop();
            timer->deleteLater();
            if (missed) {
                *missed = true;
            }
        }
    });
    timer->start();
}

inline bool isMessageBox(QWidget* widget) {
    return qobject_cast<QMessageBox*>(widget) != nullptr;
}

// Answers the next message box with `button`, recording what it said into `seen`.
inline void answerMessage(std::shared_ptr<SeenMessage> seen,
                          QMessageBox::StandardButton button = QMessageBox::Ok) {
    whenModal(isMessageBox, [seen, button](QWidget* widget) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (seen) {
            seen->text = box->text();
            seen->caption = box->windowTitle();
            seen->icon = box->icon();
            seen->owner = box->parentWidget();
        }
        box->button(button)->click();
    });
}

// Keeps answering every message box with `button`, recording each, until `stop` is set.
inline void answerEveryMessage(std::shared_ptr<QList<SeenMessage>> seen, std::shared_ptr<bool> stop,
                               QMessageBox::StandardButton button = QMessageBox::Ok) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [=] {
        if (*stop) {
            timer->stop();
            timer->deleteLater();
            return;
        }
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box != nullptr && box->isVisible()) {
            seen->append({box->text(), box->windowTitle(), box->icon(), box->parentWidget()});
            box->button(button)->click();
        }
    });
    timer->start();
}

// Hands every modal window that opens to `handle`, which must close it, until `stop` is
// set. For a sequence of windows whose order the test knows.
inline void watchModals(std::function<void(QWidget*)> handle, std::shared_ptr<bool> stop) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    auto busy = std::make_shared<QList<QWidget*>>();  // windows being handled right now
    QObject::connect(timer, &QTimer::timeout, [=] {
        if (*stop) {
            timer->stop();
            timer->deleteLater();
            return;
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible() || busy->contains(modal)) {
            return;
        }
        // Handled from a timer of its own: a timer never fires again while its own slot
        // runs, and handling a window may open the next one inside it.
        busy->append(modal);
        QTimer::singleShot(0, modal, [=] {
            handle(modal);
            busy->removeAll(modal);
        });
    });
    timer->start();
}

}  // namespace vx20::test
