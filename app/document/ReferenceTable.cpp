/*
 * Keeps a reference table together with the file name bytes it points to and the compare built on
 * it. Load touches no open reference, so when it throws the old one is still there; Open then
 * replaces that one, and SetTablePage rebuilds just the compare.
 */
#include "app/document/ReferenceTable.h"

#include <QFile>
#include <QStringList>

#include "gui/CodePageText.h"

TReferenceTable::Loaded TReferenceTable::Load(const QString &path) {
    Loaded loaded{path, QFile::encodeName(path), std::make_unique<TTLK>()};
    loaded.table->SetFileName(loaded.fileName.constData());
    loaded.table->LoadData();
    return loaded;
}

void TReferenceTable::Open(Loaded loaded, const platform::CodePage &page,
                           const platform::CodePage &tablePage) {
    Close();
    fileName_ = std::move(loaded.fileName);  // moves the buffer: the table's pointer stays good
    table_ = std::move(loaded.table);
    path_ = std::move(loaded.path);
    page_ = page;
    // Built last, from the table and page already moved into the members.
    compare_.emplace(tablePage, *table_, page_);
}

void TReferenceTable::SetTablePage(const platform::CodePage &tablePage) {
    if (table_) compare_.emplace(tablePage, *table_, page_);
}

void TReferenceTable::Close() {
    // Torn down in reverse of what relies on what: the compare was built on the table, and the
    // table points into fileName_.
    compare_.reset();
    table_.reset();
    fileName_.clear();
    path_.clear();
}

QString TReferenceTable::Text(std::uint32_t entry) const {
    // The reference may be shorter than the edited table, so the index is checked here.
    if (!table_ || entry >= table_->LoadedCount()) return QString();
    const std::string_view bytes = table_->TextView(entry);
    // Up to the first zero byte, as the list shows the table's own texts.
    const std::string_view shown = bytes.substr(0, bytes.find('\0'));
    return gui::ToQString(page_, shown.data(), static_cast<qsizetype>(shown.size()));
}

QStringList ReferencePageNames() {
    QStringList names;
    for (const char *name : {"windows-1250", "windows-1251", "windows-1252", "windows-1253",
                             "windows-1254", "windows-1255", "windows-1256", "windows-1257",
                             "windows-1258", "ISO-8859-1", "ISO-8859-2", "ISO-8859-5", "KOI8-R"}) {
        const QString page = QString::fromLatin1(name);
        if (!names.contains(page)) names.append(page);
    }
    return names;
}
