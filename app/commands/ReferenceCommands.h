#pragma once
// File › Compare with... and Close reference: a second table opened read-only beside
// the document (a translator's original), shown in a column of its own and compared by
// the filter's reference states. Its own open dialog: the reference never becomes
// Open's next suggestion.
#include <QObject>
#include <memory>
#include <string>

#include "gui/FileDialog.h"

class QAction;
class QWidget;
class TFilterBar;
class TListView;
class TReferenceTable;
class TTableDocument;
class TTLK;
namespace platform {
class CodePage;
}
namespace tlk {
class ReferenceCompare;
}

class TReferenceCommands : public QObject {
    Q_OBJECT
public:
    TReferenceCommands(TTableDocument &document, TListView *list, TFilterBar *filter,
                       QAction *compareWith, QAction *closeReference, QWidget *window);
    ~TReferenceCommands() override;

    void SetEnabled(bool enabled);
    void CompareWith();
    void CloseReference();
    // The reference's text of an entry, or a null string.
    QString Text(std::uint32_t entry) const;
    // The open reference and its page, or null.
    const TTLK *Table() const;
    const platform::CodePage &Page() const;
    // How an entry's text stands to the reference's, or null while none is open.
    const tlk::ReferenceCompare *Compare() const;

Q_SIGNALS:
    // The reference is about to go (closed, or replaced by another): whoever reads it on
    // another thread stops first.
    void referenceLeaving();
    // A reference was opened or closed, or is read in another page.
    void referenceChanged();

public:
    gui::FileDialog ReferenceDialog{gui::FileDialog::Kind::Open,
                                    QStringLiteral("Vardelm TLK files (*.tlk)|*.tlk")};

private:
    // The page offered for a reference file: the one remembered for it, else the one
    // its bytes suggest (guessed), else a Latin one.
    QString OfferedPage(const QString &path, const std::string &guessed) const;
    // The text columns share the width, so that both texts are in view.
    void ShareTextWidth();

    TTableDocument &document_;
    TListView *list_;
    TFilterBar *filter_;
    QAction *compareWith_;
    QAction *closeReference_;
    QWidget *window_;
    std::unique_ptr<TReferenceTable> reference_;
};
