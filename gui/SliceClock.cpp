#include "gui/SliceClock.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

namespace gui {
namespace {

// Restarted each time the event loop of the window's thread wakes for a new turn.
QElapsedTimer &TurnClock() {
    static QElapsedTimer clock;
    static const bool following = [] {
        clock.start();
        if (QCoreApplication::instance() == nullptr) return false;
        QAbstractEventDispatcher *loop =
            QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread());
        if (loop == nullptr) return false;
        QObject::connect(loop, &QAbstractEventDispatcher::awake, [] { clock.restart(); });
        return true;
    }();
    (void)following;
    return clock;
}

}  // namespace

SliceClock::SliceClock(qint64 ownNs) : ownNs_(ownNs) {
    own_.start();
    TurnClock();  // follows the loop from the first slice on
}

bool SliceClock::Over() const {
    return own_.nsecsElapsed() >= ownNs_ || TurnClock().nsecsElapsed() >= TurnNs;
}

}  // namespace gui
