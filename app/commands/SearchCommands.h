#pragma once
// The Search menu: Find, Find Next and Go to over the document's table, the replace
// dialog's commands and the live filter above the list.
#include <QObject>
#include <cstdint>

class QAction;
class QWidget;
class TEntryCommands;
class TFilterBar;
class TListView;
class TReplaceCommands;
class TStatusPanels;
class TTableDocument;

class TSearchCommands : public QObject {
    Q_OBJECT
public:
    struct Actions {
        QAction *find, *findNext, *goTo, *replace, *filter;
    };
    TSearchCommands(TTableDocument &document, TListView *list, TFilterBar *filter,
                    TEntryCommands &entries, TStatusPanels &status, const Actions &actions,
                    QWidget *window);

    void SetEnabled(bool enabled);
    void FindEntry();
    void FindNextEntry();
    void GoToEntry();

    TReplaceCommands *Replacer = nullptr;

private:
    // Searches the find dialog's text from `start` on and selects the hit, or says so.
    void SearchAndSelect(std::uint32_t start);

    TTableDocument &document_;
    TListView *list_;
    TFilterBar *filter_;
    TEntryCommands &entries_;
    Actions actions_;
    QWidget *window_;
    // The entry the last Find or Find Next selected, while nothing has reshaped the
    // table since; -1 otherwise.
    int lastFound_ = -1;
};
