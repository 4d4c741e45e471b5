#pragma once
// A talk table dragged from a file manager and dropped on a window is opened: the
// window accepts drags that carry a local .tlk file and hands its path on.
#include <QObject>
#include <QString>
#include <functional>

class QMimeData;
class QWidget;

class TFileDrop : public QObject {
public:
    TFileDrop(QWidget *target, std::function<void(const QString &)> open);

    // The first local file with the extension .tlk that data carries, or empty.
    static QString DroppedTable(const QMimeData *data);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void(const QString &)> open_;
};
