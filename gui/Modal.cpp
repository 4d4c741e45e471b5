/*
 * Runs a dialog to its end, then reactivates the given or previously active window if it still
 * exists and is visible.
 */
#include "gui/Modal.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>

namespace gui {

int ShowModal(QDialog &dialog, QWidget *returnTo) {
    const QPointer<QWidget> previous =
        returnTo != nullptr ? returnTo : QApplication::activeWindow();
    const int result = dialog.exec();
    if (previous != nullptr && previous->isVisible()) previous->activateWindow();
    return result;
}

}  // namespace gui
