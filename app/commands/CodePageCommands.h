#pragma once
// The Code page menu over the document: the page its bytes are read and typed in,
// remembered per file beside a default page, and a page suggested from a table's bytes
// on its first opening, which one click takes.
#include <QObject>
#include <QString>

class QMenu;
class TCodePageMenu;
class TStatusPanels;
class TTableDocument;

class TCodePageCommands : public QObject {
    Q_OBJECT
public:
    TCodePageCommands(TTableDocument &document, QMenu *menu, TStatusPanels &status,
                      QObject *parent);

    // Selects the page by its name for the table, its search and its entry editor;
    // false (and an error box) for a name that is no single-byte page.
    bool UseCodePage(const QString &name);
    // The user's choice: used, and remembered for the table's file.
    void ChooseCodePage(const QString &name);

    TCodePageMenu *Menu = nullptr;

private:
    // A file was opened: the page it was last read in, or the default with a
    // suggestion from its bytes.
    void PageForOpened(const QString &path);

    TTableDocument &document_;
    TStatusPanels &status_;
    // The page in use was chosen for this table (not only the default): a table saved
    // under a new name keeps it.
    bool chosen_ = false;
};
