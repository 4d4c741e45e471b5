/*
 * Decides what work an entry still needs and moves through the list by that answer. KindsOf
 * gathers the reasons from the entry's text, the reference compare, the recorded state and the
 * checks; NeedsWork masks them with the user's kinds, and RowNeedingWork and Go walk the rows with
 * it. The other half changes the recorded state through the document: review marks, and the
 * originals that entries were translated from. Rows are list positions while entries are table
 * indices, so a row goes through the model's EntryAt before its entry is examined.
 */
#include "app/commands/WorkCommands.h"

#include <QAction>
#include <QItemSelectionModel>
#include <algorithm>

#include "app/commands/CheckCommands.h"
#include "app/commands/EntryCommands.h"
#include "app/commands/ReferenceCommands.h"
#include "app/document/TableDocument.h"
#include "app/services/Settings.h"
#include "app/views/EntryList.h"
#include "app/views/StatusPanels.h"
#include "tlk/ReferenceCompare.h"
#include "translation/TranslationState.h"

namespace {
const QString KindsKey = QStringLiteral("translation/needsWork");
}

TWorkCommands::TWorkCommands(TTableDocument &document, TReferenceCommands &reference,
                             TCheckCommands &checks, TEntryCommands &entries, TStatusPanels &status,
                             TListView *list, QAction *next, QAction *previous, QWidget *window)
    : QObject(window),
      document_(document),
      reference_(reference),
      checks_(checks),
      entries_(entries),
      status_(status),
      list_(list),
      window_(window),
      kinds_(settings::Open()->value(KindsKey, unsigned{AllKinds}).toUInt() & AllKinds) {
    // The mask above drops stored bits that name no kind. A value with nothing left, such as 0 or
    // 8, counts as all kinds, since with an empty set no row could ever be found.
    if (kinds_ == 0) kinds_ = AllKinds;
    connect(next, &QAction::triggered, this, [this] { Go(1); });
    connect(previous, &QAction::triggered, this, [this] { Go(-1); });
    const auto enable = [next, previous](bool open) {
        next->setEnabled(open);
        previous->setEnabled(open);
    };
    connect(&document, &TTableDocument::openChanged, this, enable);
    // openChanged reports later changes only, so the state at construction is applied by hand.
    enable(document.IsOpen());
}

void TWorkCommands::SetKinds(unsigned kinds) {
    kinds_ = kinds & AllKinds;
    settings::Open()->setValue(KindsKey, kinds_);
}

bool TWorkCommands::NeedsWork(std::uint32_t entry) const {
    return (KindsOf(entry) & kinds_) != 0;
}

// Works apart from the user's choice. An empty entry marked for review, without findings, gives 1
// | 4 = 5; if the user counts only WithFindings (2), 5 & 2 is 0 and NeedsWork says no.
unsigned TWorkCommands::KindsOf(std::uint32_t entry) const {
    const TTLK &table = document_.Table();
    if (entry >= document_.Count()) return 0;
    unsigned kinds = 0;
    // Without a reference, an empty text is all that says "not translated yet".
    if (table.TextView(entry).empty()) {
        kinds |= Untranslated;
    } else {
        // With a null compare, a text that is not empty is taken as translated.
        const tlk::ReferenceCompare *compare = reference_.Compare();
        if (compare != nullptr && compare->StateOf(table, entry) == tlk::ReferenceState::Same)
            kinds |= Untranslated;
    }
    if (document_.State().NeedsReview(entry)) kinds |= NeedsReview;
    if (checks_.EntryHas(entry, nullptr)) kinds |= WithFindings;
    return kinds;
}

void TWorkCommands::SetStateActions(QAction *review, QAction *translated, QAction *allTranslated) {
    connect(review, &QAction::triggered, this, [this] { ToggleReview(SelectedEntries()); });
    connect(translated, &QAction::triggered, this, [this] { MarkTranslated(SelectedEntries()); });
    connect(allTranslated, &QAction::triggered, this, [this] { MarkAllTranslated(); });
    // The review mark needs just an open table, but the other two actions record the reference's
    // texts and so need a reference as well. That is why this runs on both signals.
    const auto enable = [this, review, translated, allTranslated] {
        const bool open = document_.IsOpen();
        const bool paired = open && reference_.Table() != nullptr;
        review->setEnabled(open);
        translated->setEnabled(paired);
        allTranslated->setEnabled(paired);
    };
    connect(&document_, &TTableDocument::openChanged, this, enable);
    connect(&reference_, &TReferenceCommands::referenceChanged, this, enable);
    enable();
}

std::vector<std::uint32_t> TWorkCommands::SelectedEntries() const {
    std::vector<std::uint32_t> entries;
    const TEntryListModel *model = list_->Model();
    // A selection can hold several ranges in no set order, and ranges may cover the same row in
    // different columns. Sorting puts equal entries side by side, which unique needs: 7, 3, 7 ends
    // as 3, 7.
    for (const QItemSelectionRange &range : list_->selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            entries.push_back(model->EntryAt(row));
    // With nothing selected, the focused entry stands in for the selection; a negative one means
    // there is none, and the result stays empty.
    if (entries.empty() && list_->FocusedEntry() >= 0)
        entries.push_back(static_cast<std::uint32_t>(list_->FocusedEntry()));
    std::sort(entries.begin(), entries.end());
    entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    return entries;
}

void TWorkCommands::ToggleReview(const std::vector<std::uint32_t> &entries) {
    // all_of is true for an empty list, so without this return an empty selection would go on to
    // SetReview.
    if (entries.empty()) return;
    // Set on all of them unless every one is marked already: then cleared.
    const bool all = std::all_of(entries.begin(), entries.end(), [this](std::uint32_t e) {
        return document_.State().NeedsReview(e);
    });
    // With entry 4 marked and 5 not, the first call marks both and a second one clears both.
    document_.SetReview(entries, !all);
}

// Pairs each entry with the reference's text at the same index, converted by OriginalText in the
// reference's page. Entries past the reference's end have no original and are skipped.
void TWorkCommands::MarkTranslated(const std::vector<std::uint32_t> &entries) {
    const TTLK *reference = reference_.Table();
    if (reference == nullptr) return;
    std::vector<std::pair<std::uint32_t, std::string>> originals;
    for (const std::uint32_t entry : entries) {
        if (entry >= reference->LoadedCount()) continue;
        originals.emplace_back(entry,
                               tlk::OriginalText(reference->TextView(entry), reference_.Page()));
    }
    document_.RecordOriginals(
        std::move(originals),
        QStringLiteral("Mark as translated (%1)").arg(EntriesText(entries.size())));
}

void TWorkCommands::MarkAllTranslated() {
    const TTLK *reference = reference_.Table();
    if (reference == nullptr) return;
    // Translated (not empty, not the original) and with nothing recorded yet: a new
    // version of the original later brings exactly the changed ones back.
    std::vector<std::pair<std::uint32_t, std::string>> originals;
    const tlk::ReferenceCompare *compare = reference_.Compare();
    // Only indices that both tables have can be paired: 100 entries against a reference of 80 are
    // looked at from 0 to 79.
    const std::uint32_t count = std::min(document_.Count(), reference->LoadedCount());
    const TTLK &table = document_.Table();
    for (std::uint32_t entry = 0; entry < count; ++entry) {
        if (table.TextView(entry).empty() || document_.State().Original(entry) != nullptr) continue;
        if (compare != nullptr && compare->StateOf(table, entry) == tlk::ReferenceState::Same)
            continue;
        originals.emplace_back(entry,
                               tlk::OriginalText(reference->TextView(entry), reference_.Page()));
    }
    // Counted before the vector is moved from, because both texts below need the number.
    const auto marked = static_cast<std::uint32_t>(originals.size());
    document_.RecordOriginals(std::move(originals),
                              QStringLiteral("Mark all translated (%1)").arg(EntriesText(marked)));
    status_.ShowMessage(
        QStringLiteral("Marked %1 as translated from this reference").arg(EntriesText(marked)));
}

// The starting row is not tried itself and the walk does not wrap round. From row -1, step 1
// begins at row 0, while step -1 ends at once with -1. The step must not be 0, or a row that needs
// no work would be tried forever.
int TWorkCommands::RowNeedingWork(int row, int step) const {
    const TEntryListModel *model = list_->Model();
    const int rows = model->rowCount();
    for (int r = row + step; r >= 0 && r < rows; r += step)
        if (NeedsWork(model->EntryAt(r))) return r;
    return -1;
}

bool TWorkCommands::Go(int step, bool takeFocus) {
    if (!document_.IsOpen()) return false;
    const int row = RowNeedingWork(list_->FocusedIndex(), step);
    if (row < 0) {
        status_.ShowMessage(step > 0 ? QStringLiteral("No entry after this one needs work")
                                     : QStringLiteral("No entry before this one needs work"));
        return false;
    }
    entries_.ShowRow(row, takeFocus);
    return true;
}
