#include "app/commands/WorkCommands.h"

#include <QAction>

#include "app/commands/CheckCommands.h"
#include "app/commands/EntryCommands.h"
#include "app/commands/ReferenceCommands.h"
#include "app/document/TableDocument.h"
#include "app/services/Settings.h"
#include "app/views/EntryList.h"
#include "app/views/StatusPanels.h"
#include "tlk/ReferenceCompare.h"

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
    if (kinds_ == 0) kinds_ = AllKinds;
    connect(next, &QAction::triggered, this, [this] { Go(1); });
    connect(previous, &QAction::triggered, this, [this] { Go(-1); });
    const auto enable = [next, previous](bool open) {
        next->setEnabled(open);
        previous->setEnabled(open);
    };
    connect(&document, &TTableDocument::openChanged, this, enable);
    enable(document.IsOpen());
}

void TWorkCommands::SetKinds(unsigned kinds) {
    kinds_ = kinds & AllKinds;
    settings::Open()->setValue(KindsKey, kinds_);
}

bool TWorkCommands::NeedsWork(std::uint32_t entry) const {
    return (KindsOf(entry) & kinds_) != 0;
}

unsigned TWorkCommands::KindsOf(std::uint32_t entry) const {
    const TTLK &table = document_.Table();
    if (entry >= document_.Count()) return 0;
    unsigned kinds = 0;
    // Without a reference, an empty text is all that says "not translated yet".
    if (table.TextView(entry).empty()) {
        kinds |= Untranslated;
    } else {
        const tlk::ReferenceCompare *compare = reference_.Compare();
        if (compare != nullptr && compare->StateOf(table, entry) == tlk::ReferenceState::Same)
            kinds |= Untranslated;
    }
    if (checks_.EntryHas(entry, nullptr)) kinds |= WithFindings;
    return kinds;
}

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
