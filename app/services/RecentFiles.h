#pragma once
// File, Recent files: the last tables opened, most recent first, kept between runs.
#include <QObject>
#include <QStringList>
#include <functional>

class QMenu;

class TRecentFiles : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxFiles = 8;

    // Reads the stored list and fills menu with it; picking an item calls chosen with
    // that item's path.
    TRecentFiles(QMenu *menu, std::function<void(const QString &)> chosen,
                 QObject *parent = nullptr);

    const QStringList &Files() const { return files_; }
    // Puts path first (once), dropping the oldest beyond MaxFiles.
    void Add(const QString &path);
    void Remove(const QString &path);

private:
    void Changed();

    QMenu *menu_;
    std::function<void(const QString &)> chosen_;
    QStringList files_;
};
