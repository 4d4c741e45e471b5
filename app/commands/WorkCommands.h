#pragma once
// Search › Next / Previous entry that needs work: from the focused row, in the list's
// order under the filter, to the next entry that is untranslated (empty, or the same as
// the reference's text) or has findings the checks have not set aside. Which kinds count
// is a choice of the user's, remembered.
#include <QObject>
#include <cstdint>

class QAction;
class QWidget;
class TCheckCommands;
class TEntryCommands;
class TListView;
class TReferenceCommands;
class TStatusPanels;
class TTableDocument;

class TWorkCommands : public QObject {
    Q_OBJECT
public:
    enum Kind : unsigned {
        Untranslated = 1u << 0,
        WithFindings = 1u << 1,  // the original having changed among them
        NeedsReview = 1u << 2,
        AllKinds = Untranslated | WithFindings | NeedsReview,
    };

    TWorkCommands(TTableDocument &document, TReferenceCommands &reference, TCheckCommands &checks,
                  TEntryCommands &entries, TStatusPanels &status, TListView *list, QAction *next,
                  QAction *previous, QWidget *window);

    // Edit › Needs review (the selection's entries, set or cleared as one step), Mark as
    // translated (their originals recorded as what they were translated from), and Mark
    // all translated entries as translated from this reference (the baseline of a table
    // translated before its state was kept).
    void SetStateActions(QAction *review, QAction *translated, QAction *allTranslated);
    void ToggleReview(const std::vector<std::uint32_t> &entries);
    void MarkTranslated(const std::vector<std::uint32_t> &entries);
    void MarkAllTranslated();
    // The selected rows' entries, ascending.
    std::vector<std::uint32_t> SelectedEntries() const;

    // The kinds that count (a set of Kind), remembered.
    unsigned Kinds() const { return kinds_; }
    void SetKinds(unsigned kinds);
    bool NeedsWork(std::uint32_t entry) const;
    // Every kind of work the entry needs (a set of Kind), whichever the user counts: the
    // one place that says what an entry needs, for the progress figures as for the keys.
    unsigned KindsOf(std::uint32_t entry) const;
    // The first row after (step 1) or before (step -1) row whose entry needs work, or -1.
    int RowNeedingWork(int row, int step) const;
    // Makes that row current (and gives the list the focus with takeFocus); false, with a
    // word in the status bar, when there is none.
    bool Go(int step, bool takeFocus = true);

private:
    TTableDocument &document_;
    TReferenceCommands &reference_;
    TCheckCommands &checks_;
    TEntryCommands &entries_;
    TStatusPanels &status_;
    TListView *list_;
    QWidget *window_;
    unsigned kinds_;
};
