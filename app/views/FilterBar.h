#pragma once
// The live filter above the entry list: as the user types, the list shows only the
// entries that match, under their real indices. The table is scanned in short slices
// on the user-interface thread, so typing never waits for a whole scan and the table
// never changes under one: a change in between starts the scan again. A new result
// shows the focused entry where it still passes, otherwise the first match; the same
// filter runs again after every change that can make entries pass or leave (an edit,
// findings set aside, words added), and the list keeps its place.
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "tlk/EntryFilter.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class TListView;
class TTableDocument;
struct TTableChange;

class TFilterBar : public QWidget {
    Q_OBJECT
public:
    TFilterBar(TTableDocument &document, TListView *list, QWidget *parent);

    QLineEdit *FilterEdit = nullptr;
    QCheckBox *CaseBox = nullptr;
    QCheckBox *RegexBox = nullptr;
    QCheckBox *EmptyBox = nullptr;
    // Against the reference table: any state, or one of the three.
    QComboBox *ReferenceBox = nullptr;
    // Entries by their findings: any, or one choice per check; shown while the
    // translator checks run.
    QComboBox *FindingsBox = nullptr;
    // Only the entries with unknown words; shown while a dictionary is loaded.
    QCheckBox *SpellingBox = nullptr;
    // Only the entries another pane picked (those holding an unknown word); shown while
    // ticked, and gone once unticked.
    QCheckBox *OnlyBox = nullptr;
    // The options that do not fit in the bar's two rows, as a menu; shown while some
    // do not.
    QToolButton *MoreButton = nullptr;
    // "filtering...", how many entries show, or why nothing can be filtered.
    QLabel *StateLabel = nullptr;

    // Whether the list shows only some entries, or will once the scan is done.
    bool IsActive() const;
    // Whether FindingsBox is offered (folded into the menu or not).
    bool HasFindingChoices() const;
    bool IsRunning() const { return timer_.isActive(); }
    // Every entry shows again; the text and the options are cleared.
    void Clear();
    // The reference the filter's reference states compare with, or null.
    void SetReference(const tlk::ReferenceCompare *reference);
    // The choices of FindingsBox after "any entry" and what says whether an entry
    // passes choice k (1-based); no choices hide the box.
    // What says whether an entry has unknown words; null hides the choice.
    void SetSpellingPicker(std::function<bool(std::uint32_t entry)> picker);
    void SetFindingChoices(const QStringList &choices,
                           std::function<bool(std::uint32_t entry, int choice)> picker);
    // The findings or the words the dictionary knows changed: a filter by them runs
    // again.
    void FindingsChanged();
    // Only the entries the picker lets through, with the rest of the filter, under the
    // name `what` on OnlyBox; the first of them gets the focus once they show.
    void ShowOnly(const QString &what, std::function<bool(std::uint32_t entry)> picker);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Rows;
    // The menu of the folded options, as they are now.
    void ShowFolded(QMenu *menu);
    // The fold button stands out while a folded option is in use.
    void MarkFolded();
    // The table changed: a running scan starts again, a narrower filter can no longer
    // rescan the last result alone, and changed entries may pass or leave.
    void TableChanged(const TTableChange &change);
    // The table's bytes read in another page: what matched may no longer match.
    void PageChanged();
    // refresh: the filter shown runs again over a changed table or changed findings.
    void Start(bool refresh = false);
    void RunSlice();
    void Finish();
    // The list shows every entry again, the focused entry still focused.
    void ShowAll();
    // After a new result: the focused entry where it still passes, otherwise the first
    // match.
    void ShowResult(int focused);
    // After the same filter again: the focused entry, or the next that passes, in focus
    // and the entry that was at the top still there.
    void KeepPlace(int focused, int top);
    // "N of M" for the rows shown.
    void ShowCount();

    TTableDocument &document_;
    TListView *list_;
    const tlk::ReferenceCompare *reference_ = nullptr;
    std::function<bool(std::uint32_t, int)> picker_;
    std::function<bool(std::uint32_t)> spelling_;
    std::function<bool(std::uint32_t)> only_;
    bool focusFirst_ = false;
    // Entries scanned between two looks at the clock: fewer while each is spelled.
    std::uint32_t chunk_ = 0;
    std::optional<tlk::EntryFilter> filter_;
    // The scan in progress: over the whole table from next_, or over the entries of
    // the last result (narrowing_) from position next_ in it.
    std::vector<std::uint32_t> found_;
    std::uint32_t next_ = 0;
    bool narrowing_ = false;
    // The last finished scan, for a filter that narrows it; valid while the table has
    // not changed since.
    std::optional<tlk::EntryFilter> lastFilter_;
    std::vector<std::uint32_t> lastResult_;
    QTimer timer_;
    bool clearing_ = false;
    // The scan under way (or about to start) is the shown filter run again.
    bool refresh_ = false;
    Rows *rows_ = nullptr;
};
