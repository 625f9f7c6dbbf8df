/*
 * Runs an action on the next modal widget to become visible, polling by timer so that it works
 * while a dialog's own event loop blocks the caller.
 */
#include "modal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <memory>

namespace {

void Poll(std::shared_ptr<std::function<void(QWidget*)>> action, QWidget* previous,
          std::shared_ptr<QElapsedTimer> clock) {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != previous && modal->isVisible()) {
        (*action)(modal);
        return;
    }
    // Gives up after five seconds, without calling the action.
    if (clock->elapsed() > 5000) return;
    QTimer::singleShot(5, [=] { Poll(action, previous, clock); });
}

}  // namespace

void WhenModal(std::function<void(QWidget*)> action) {
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    // A dialog already open is remembered and skipped.
    QWidget* current = QApplication::activeModalWidget();
    auto shared = std::make_shared<std::function<void(QWidget*)>>(std::move(action));
    QTimer::singleShot(0, [=] { Poll(shared, current, clock); });
}
