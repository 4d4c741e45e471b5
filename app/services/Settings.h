#pragma once
// What the editor remembers between runs: the window's place and size, the list's
// column widths, the last folder of the file dialogs, the preview pane's switch and
// the recent files. The application's own settings store, shared with the code pages
// remembered per file.
#include <QList>
#include <QSettings>
#include <memory>

class QWidget;

namespace settings {

std::unique_ptr<QSettings> Open();

// The key under group of what is remembered for the file at path. Keys may not hold every
// character of a path: the file is named by a digest of it.
QString FileKey(const QString &group, const QString &path);

// The window's geometry as stored, and the column widths (by column; 0 where none was
// set); false (nothing changed) on the first run, when there is nothing stored yet.
bool RestoreWindow(QWidget &window, QList<int> *columnWidths);
void StoreWindow(const QWidget &window, const QList<int> &columnWidths);

}  // namespace settings
