/*
 * Shows each key press to a handler before the receiving control gets it, and consumes nothing, by
 * filtering the events of a form and its widgets.
 */
#include "gui/KeyPreview.h"

#include <QKeyEvent>
#include <QWidget>

namespace gui {

KeyPreview::KeyPreview(QWidget *form, Handler handler)
    : QObject(form), handler_(std::move(handler)) {
    form->installEventFilter(this);
    for (QWidget *child : form->findChildren<QWidget *>()) child->installEventFilter(this);
}

bool KeyPreview::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyRelease) lastEvent_ = nullptr;  // the next press is new
    if (event->type() != QEvent::KeyPress) return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    // Qt offers an unused key to the parent as the same event object; the address alone proves
    // nothing, as a later event may reuse it.
    if (event == lastEvent_ && widget != nullptr && lastReceiver_ != nullptr &&
        widget == static_cast<QWidget *>(lastReceiver_.data())->parentWidget()) {
        lastReceiver_ = watched;  // the same key, passed on to the parent
        return false;
    }
    lastEvent_ = event;
    lastReceiver_ = watched;
    handler_(static_cast<QKeyEvent *>(event));
    return false;
}

}  // namespace gui
