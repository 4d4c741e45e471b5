#pragma once
// The clock of work done in slices between the window's events (checks, spelling, the
// memory's flags, progress, the filter). Each slice ends when its own time is up or when
// the turn of the event loop it runs in has spent the time all slices of a turn share,
// whichever comes first: several slices due in the same turn would otherwise hold the
// window for the sum of them. A slice still takes one step when the turn is spent, so
// that every piece of work goes on.
#include <QElapsedTimer>
#include <QtGlobal>

namespace gui {

class SliceClock {
public:
    // The time one turn's slices take together, at most.
    static constexpr qint64 TurnNs = 12'000'000;

    // A slice that may take ownNs by itself.
    explicit SliceClock(qint64 ownNs);
    // Whether the slice should end now.
    bool Over() const;

private:
    QElapsedTimer own_;
    qint64 ownNs_;
};

}  // namespace gui
