#include "app/services/RecentFiles.h"

#include <QAction>
#include <QMenu>

#include "app/services/Settings.h"

namespace {
const QString FilesKey = QStringLiteral("recentFiles");
}

TRecentFiles::TRecentFiles(QMenu *menu, std::function<void(const QString &)> chosen,
                           QObject *parent)
    : QObject(parent), menu_(menu), chosen_(std::move(chosen)) {
    const QStringList stored = settings::Open()->value(FilesKey).toStringList();
    for (const QString &path : stored)
        if (!path.isEmpty() && !files_.contains(path) && files_.size() < MaxFiles) files_ << path;
    Changed();
}

void TRecentFiles::Add(const QString &path) {
    files_.removeAll(path);
    files_.prepend(path);
    while (files_.size() > MaxFiles) files_.removeLast();
    Changed();
}

void TRecentFiles::Remove(const QString &path) {
    files_.removeAll(path);
    Changed();
}

// Stored at once, so that a second window or a crash does not lose the list.
void TRecentFiles::Changed() {
    settings::Open()->setValue(FilesKey, files_);

    menu_->clear();
    for (int i = 0; i < files_.size(); ++i) {
        QString caption = files_[i];
        caption.replace('&', QStringLiteral("&&"));  // a path's "&" is no access key
        QAction *item = menu_->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(caption));
        item->setObjectName(QStringLiteral("RecentFile%1").arg(i + 1));
        const QString path = files_[i];
        // Queued: opening rebuilds this menu, which deletes the item still sending.
        connect(
            item, &QAction::triggered, this, [this, path] { chosen_(path); }, Qt::QueuedConnection);
    }
    menu_->menuAction()->setEnabled(!files_.isEmpty());
}
