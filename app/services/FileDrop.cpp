/*
 * Filters a widget's events so that a dropped .tlk file ends in a call of open_. Drag enter, drag
 * move and drop put the same question to DroppedTable, and without a path the event goes on to the
 * widget.
 */
#include "app/services/FileDrop.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

// The target is also the parent, so the filter is deleted with it.
TFileDrop::TFileDrop(QWidget *target, std::function<void(const QString &)> open)
    : QObject(target), open_(std::move(open)) {
    target->setAcceptDrops(true);
    target->installEventFilter(this);
}

QString TFileDrop::DroppedTable(const QMimeData *data) {
    if (data == nullptr || !data->hasUrls()) return QString();
    for (const QUrl &url : data->urls()) {
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        // Only the part after the last dot counts: "dialog.TLK" matches, "dialog.tlk.bak" does
        // not.
        if (QFileInfo(path).suffix().compare(QStringLiteral("tlk"), Qt::CaseInsensitive) == 0)
            return path;
    }
    return QString();
}

bool TFileDrop::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto *drag = static_cast<QDropEvent *>(event);
            if (DroppedTable(drag->mimeData()).isEmpty()) return false;
            drag->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            // Read out now, as the mime data may be gone by the time the timer fires.
            const QString path = DroppedTable(drop->mimeData());
            if (path.isEmpty()) return false;
            drop->acceptProposedAction();
            // After the drop: the file manager waits for it to finish, and the open may
            // ask the save question first.
            QTimer::singleShot(0, this, [this, path] { open_(path); });
            return true;
        }
        default:
            return QObject::eventFilter(watched, event);
    }
}
