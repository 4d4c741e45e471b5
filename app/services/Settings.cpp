#include "app/services/Settings.h"

#include <QCryptographicHash>
#include <QHeaderView>
#include <QList>
#include <QVariant>
#include <QWidget>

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

bool RestoreWindow(QWidget &window, QHeaderView &columns) {
    const auto store = Open();
    // Widths by position, only for the columns that exist now: a column added later
    // keeps its own default.
    const QList<QVariant> widths = store->value(ColumnsKey).toList();
    for (int i = 0; i < widths.size() && i < columns.count(); ++i) {
        const int width = widths[i].toInt();
        if (width > 0) columns.resizeSection(i, width);
    }
    const QByteArray geometry = store->value(GeometryKey).toByteArray();
    // restoreGeometry also brings a window back onto a screen that has gone.
    return !geometry.isEmpty() && window.restoreGeometry(geometry);
}

void StoreWindow(const QWidget &window, const QHeaderView &columns) {
    const auto store = Open();
    store->setValue(GeometryKey, window.saveGeometry());
    QList<QVariant> widths;
    for (int i = 0; i < columns.count(); ++i) widths << columns.sectionSize(i);
    store->setValue(ColumnsKey, widths);
}

}  // namespace settings
