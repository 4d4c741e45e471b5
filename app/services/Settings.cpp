#include "app/services/Settings.h"

#include <QCryptographicHash>
#include <QList>
#include <QVariant>
#include <QWidget>
#include <algorithm>

namespace settings {

namespace {
const QString GeometryKey = QStringLiteral("window/geometry");
const QString ColumnsKey = QStringLiteral("window/columnWidths");
}  // namespace

std::unique_ptr<QSettings> Open() {
    // Named apart from the window title, which carries the version: what is
    // remembered outlives an upgrade.
    // The default format is the system's own (a file here, the registry on Windows);
    // the tests switch it to files in a folder of their own on every system.
    return std::make_unique<QSettings>(QSettings::defaultFormat(), QSettings::UserScope,
                                       QStringLiteral("tlkedit"), QStringLiteral("tlkedit"));
}

QString FileKey(const QString &group, const QString &path) {
    return group + QLatin1Char('/') +
           QString::fromLatin1(
               QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex());
}

bool RestoreWindow(QWidget &window, QList<int> *columnWidths) {
    const auto store = Open();
    // Widths by position: the list sets those of the columns that exist now, and a
    // column added later keeps its own default.
    columnWidths->clear();
    for (const QVariant &width : store->value(ColumnsKey).toList())
        columnWidths->append(std::max(0, width.toInt()));
    const QByteArray geometry = store->value(GeometryKey).toByteArray();
    // restoreGeometry also brings a window back onto a screen that has gone.
    return !geometry.isEmpty() && window.restoreGeometry(geometry);
}

void StoreWindow(const QWidget &window, const QList<int> &columnWidths) {
    const auto store = Open();
    store->setValue(GeometryKey, window.saveGeometry());
    QList<QVariant> widths;
    for (const int width : columnWidths) widths << width;
    store->setValue(ColumnsKey, widths);
}

}  // namespace settings
