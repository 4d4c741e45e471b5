#pragma once
// A second talk table opened read-only beside the one being edited (a translator's
// original), in a code page of its own: its texts for an extra list column, and the
// compare that the filter's reference states use.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "platform/CodePage.h"
#include "tlk/ReferenceCompare.h"
#include "tlk/TTLK.h"

class TReferenceTable {
public:
    // A file read whole, not yet shown: its bytes say which page to offer for it.
    struct Loaded {
        QString path;
        QByteArray fileName;  // the table keeps a pointer to these bytes
        std::unique_ptr<TTLK> table;
    };
    // Reads the file's header, records and every text; a failure is thrown as the
    // table throws it.
    static Loaded Load(const QString &path);
    // The loaded file becomes the reference, read in page.
    void Open(Loaded loaded, const platform::CodePage &page, const platform::CodePage &tablePage);
    void Close();
    // The edited table is read in another page now: the compare follows it.
    void SetTablePage(const platform::CodePage &tablePage);
    bool IsOpen() const { return table_ != nullptr; }
    const QString &Path() const { return path_; }
    const platform::CodePage &Page() const { return page_; }

    // The reference's text of entry, or a null string beyond its end.
    QString Text(std::uint32_t entry) const;
    const tlk::ReferenceCompare *Compare() const { return compare_ ? &*compare_ : nullptr; }
    // The reference itself while open, or null.
    const TTLK *Table() const { return table_.get(); }

private:
    QString path_;
    QByteArray fileName_;  // the table keeps a pointer to these bytes
    platform::CodePage page_;
    std::unique_ptr<TTLK> table_;
    std::optional<tlk::ReferenceCompare> compare_;
};

// The single-byte code pages offered for a reference.
QStringList ReferencePageNames();
