/*
 * Lists the checks' findings and the unknown words in one sortable table and turns the current row
 * into a jump, an ignore, a dictionary addition or a shared translation. Refresh gives the model
 * the addresses of the check commands' lists; the model orders small row records over them, and
 * Current and CurrentWord lead from the view's row back to the finding or word. The actions call
 * the check commands, whose findingsChanged signal brings control back to Refresh. Pointers taken
 * from the model therefore hold only until those lists change, so whatever is needed afterwards
 * has to be copied first.
 */
#include "app/panes/FindingsPane.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>
#include <map>

#include "app/commands/CheckCommands.h"
#include "app/commands/EntryCommands.h"
#include "app/document/TableDocument.h"
#include "app/views/EntryList.h"
#include "app/views/FilterBar.h"
#include "app/views/StatusPanels.h"
#include "gui/Convert.h"

namespace {
// The longest quote of a translation in a menu item or the status bar.
constexpr int QuoteChars = 40;
// Rows of findings the pane asks room for when it opens.
constexpr int PaneRows = 4;
}  // namespace

// The three texts go into one arg call, which fills the markers in a single pass, so a word that
// itself contains "%2" is left as it is. A word "teh" met 3 times gives: unknown word "teh": 3
// times in, followed by the entries' text.
QString UnknownWordText(const TUnknownWord &word) {
    return QStringLiteral("unknown word \"%1\": %2 in %3")
        .arg(QString::fromStdString(word.word),
             word.occurrences == 1 ? QStringLiteral("once")
                                   : QStringLiteral("%1 times").arg(word.occurrences),
             EntriesText(word.entries));
}

// Keeps the addresses of the lists, not copies, so they must stay alive until the next call. A
// null ignored list leaves those rows out. Each pair is numbered as one sequence: with 5 findings
// and 2 ignored ones, positions 0 to 4 are live and 5 and 6 ignored, which is what firstIgnored_ =
// 5 records. The reset makes the view drop its current row; Refresh puts it back.
void TFindingsModel::SetRows(const std::vector<tlk::Finding> &findings,
                             const std::vector<tlk::Finding> *ignored,
                             const std::vector<TUnknownWord> &words,
                             const std::vector<TUnknownWord> *ignoredWords) {
    beginResetModel();
    findings_ = {&findings, ignored};
    firstIgnored_ = findings.size();
    words_ = {&words, ignoredWords};
    firstIgnoredWord_ = words.size();
    Order();
    endResetModel();
}

// Null for a row out of range, including the -1 of an invalid index, and for a row that holds a
// word. Callers may therefore pass the view's current row unchecked.
const tlk::Finding *TFindingsModel::FindingAt(int row) const {
    if (row < 0 || row >= rowCount() || rows_[static_cast<std::size_t>(row)].word) return nullptr;
    return &findings_[rows_[static_cast<std::size_t>(row)].at];
}

const TUnknownWord *TFindingsModel::WordAt(int row) const {
    if (row < 0 || row >= rowCount() || !rows_[static_cast<std::size_t>(row)].word) return nullptr;
    return &words_[rows_[static_cast<std::size_t>(row)].at];
}

// A row's position in its own sequence tells whether it was set aside, wherever sorting has put
// the row. With 5 live findings, a finding at position 6 is ignored; a word is measured against
// firstIgnoredWord_ instead.
bool TFindingsModel::IsIgnored(int row) const {
    if (row < 0 || row >= rowCount()) return false;
    const Row &r = rows_[static_cast<std::size_t>(row)];
    return r.at >= (r.word ? firstIgnoredWord_ : firstIgnored_);
}

int TFindingsModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TFindingsModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TFindingsModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || role != Qt::DisplayRole) return QVariant();
    const bool ignored = IsIgnored(index.row());
    // The suffix exists only in the shown text. Order compares the bare key, so live and ignored
    // findings of one check sort as equals.
    const auto checkText = [ignored](tlk::CheckId check) {
        const QString key = QLatin1String(tlk::InfoOf(check).key);
        return ignored ? QStringLiteral("%1 (ignored)").arg(key) : key;
    };
    if (const TUnknownWord *word = WordAt(index.row())) {
        switch (index.column()) {
            case IndexColumn:
                return QString::number(word->first);
            case CheckColumn:
                return checkText(tlk::CheckId::Spelling);
            case MessageColumn:
                return UnknownWordText(*word);
        }
        return QVariant();
    }
    // Cannot be null here: the row is in range, and WordAt has just said that it holds no word.
    const tlk::Finding &finding = *FindingAt(index.row());
    switch (index.column()) {
        case IndexColumn:
            // A finding that spans several entries shows both ends, as in "12-15"; one whose last
            // entry is not beyond its index shows a single number.
            return finding.last > finding.index
                       ? QStringLiteral("%1-%2").arg(finding.index).arg(finding.last)
                       : QString::number(finding.index);
        case CheckColumn:
            return checkText(finding.check);
        case MessageColumn:
            return QString::fromStdString(finding.message);
    }
    return QVariant();
}

QVariant TFindingsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QVariant();
    switch (section) {
        case IndexColumn:
            return QStringLiteral("Index");
        case CheckColumn:
            return QStringLiteral("Check");
        case MessageColumn:
            return QStringLiteral("Message");
    }
    return QVariant();
}

// Column -1 asks for the order in which the lists were given. The persistent indexes are read
// after the first signal, because a view may create some in response to it, and they must be moved
// before the second one.
void TFindingsModel::sort(int column, Qt::SortOrder order) {
    column_ = column;
    order_ = order;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<Row> rowsBefore;
    // The records are copied out because Order empties rows_. The pair of word and at identifies a
    // row whatever its place, as sorting changes only where the record stands.
    for (const QModelIndex &index : before) rowsBefore.push_back(rows_[index.row()]);
    Order();
    if (!before.isEmpty()) {
        // Whatever the view keeps (the current row) follows its finding.
        QModelIndexList after;
        for (std::size_t k = 0; k < rowsBefore.size(); ++k) {
            // Order rebuilds the same records from the same lists, so each remembered one is found
            // again. The search is linear, but it runs only once for each index the view holds on
            // to, not for each row.
            const auto at = std::find_if(rows_.begin(), rows_.end(), [&](const Row &r) {
                return r.word == rowsBefore[k].word && r.at == rowsBefore[k].at;
            });
            after << index(static_cast<int>(at - rows_.begin()), before[k].column());
        }
        changePersistentIndexList(before, after);
    }
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Rebuilds rows_ from the sizes of the two sequences and orders each group on its own. It relies
// on column_, order_, the lists and both first-ignored marks being set, so SetRows calls it last
// and sort stores its arguments first.
void TFindingsModel::Order() {
    // The findings' rows come first, in their order; then the words'. Each group's
    // keys are what the column shows, compared as numbers where it shows numbers.
    const auto findingKey = [this](const Row &r) -> const tlk::Finding & {
        return findings_[r.at];
    };
    const auto wordKey = [this](const Row &r) -> const TUnknownWord & { return words_[r.at]; };
    const bool descending = order_ == Qt::DescendingOrder;
    const auto less = [&](const Row &a, const Row &b) {
        if (a.word != b.word) return !a.word;
        bool before = false, after = false;
        if (!a.word) {
            const tlk::Finding &x = findingKey(a), &y = findingKey(b);
            switch (column_) {
                case CheckColumn:
                    // The keys are C strings, so their characters are compared; comparing with <
                    // would order them by address.
                    before = std::strcmp(tlk::InfoOf(x.check).key, tlk::InfoOf(y.check).key) < 0;
                    after = std::strcmp(tlk::InfoOf(y.check).key, tlk::InfoOf(x.check).key) < 0;
                    break;
                case MessageColumn:
                    before = x.message < y.message;
                    after = y.message < x.message;
                    break;
                // Serves the Index column and also column -1, since the findings are given in
                // index order.
                default:
                    before = x.index < y.index;
                    after = y.index < x.index;
            }
        } else {
            const TUnknownWord &x = wordKey(a), &y = wordKey(b);
            switch (column_) {
                case IndexColumn:
                    before = x.first < y.first;
                    after = y.first < x.first;
                    break;
                case MessageColumn:
                    before = x.word < y.word;
                    after = y.word < x.word;
                    break;
                // Serves column -1 and the Check column too: every word has the same check, so
                // that column has nothing to tell them apart by. More occurrences count as
                // smaller, so 9 comes before 4 in ascending order.
                default:  // most frequent first, as listed
                    before = x.occurrences > y.occurrences;
                    after = y.occurrences > x.occurrences;
            }
        }
        // Descending swaps the two comparisons instead of negating the result, which would make
        // equal rows each less than the other. Ties are thus still broken by ascending position,
        // and column -1 disregards the direction altogether.
        if (before || after) return descending && column_ >= 0 ? after : before;
        // Equal keys keep the order given: findings by index and check, words by
        // frequency, ignored ones after.
        return a.at < b.at;
    };
    rows_.clear();
    rows_.reserve(findings_.size() + words_.size());
    // Each group comes in that order already, the ones set aside after: merged, not
    // sorted, so that a large table's findings come up at once.
    const auto add = [&](bool word, std::size_t count, std::size_t firstIgnored) {
        const std::size_t start = rows_.size();
        for (std::size_t k = 0; k < count; ++k)
            rows_.push_back({word, static_cast<std::uint32_t>(k)});
        // Taken after the rows are appended, and from an offset, so it is valid whatever the
        // appending did to the vector. Starting there keeps the words' pass from touching the
        // findings already placed.
        const auto begin = rows_.begin() + static_cast<std::ptrdiff_t>(start);
        // The merge needs both runs, live and ignored, to be in the given order already. Live
        // findings at entries 3 and 9 and an ignored one at 5 have positions 0, 1 and 2 and come
        // out as 0, 2, 1. Without ignored rows the second run is empty and nothing moves. For a
        // chosen column the runs are not in order, so a full sort is needed.
        if (column_ < 0)
            std::inplace_merge(begin,
                               begin + static_cast<std::ptrdiff_t>(std::min(firstIgnored, count)),
                               rows_.end(), less);
        else
            std::stable_sort(begin, rows_.end(), less);
    };
    add(false, findings_.size(), firstIgnored_);
    add(true, words_.size(), firstIgnoredWord_);
}

TFindingsPane::TFindingsPane(TTableDocument &document, TCheckCommands &checks,
                             TEntryCommands &entries, TListView *list, TFilterBar *filter,
                             TStatusPanels &status, QWidget *parent)
    : QWidget(parent),
      document_(document),
      checks_(checks),
      entries_(entries),
      list_(list),
      filter_(filter),
      status_(status),
      model_(new TFindingsModel(this)) {
    setObjectName(QStringLiteral("FindingsPane"));
    Summary = new QLabel(this);
    Summary->setObjectName(QStringLiteral("FindingsSummary"));
    Summary->setTextFormat(Qt::PlainText);
    Summary->setWordWrap(true);
    ShowIgnored = new QCheckBox(QStringLiteral("Show ignored"), this);
    ShowIgnored->setObjectName(QStringLiteral("FindingsShowIgnored"));
    View = new QTableView(this);
    View->setObjectName(QStringLiteral("FindingsView"));
    // The model sorts itself: the checks' findings stay above the words in any order,
    // and a million rows are never copied into a sorting proxy.
    View->setModel(model_);
    View->setSortingEnabled(true);
    // Has to follow setSortingEnabled, which sorts at once by the section the header's indicator
    // is on. Section -1 takes the indicator away and returns the model to its given order.
    View->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    View->setSelectionBehavior(QAbstractItemView::SelectRows);
    View->setSelectionMode(QAbstractItemView::SingleSelection);
    View->setEditTriggers(QAbstractItemView::NoEditTriggers);
    View->setWordWrap(false);
    View->verticalHeader()->hide();
    // Rows as high as the entry list's: as many findings in view as entries there.
    View->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Lowers the header's own minimum first, so that it cannot keep the rows taller than those of
    // the entry list.
    View->verticalHeader()->setMinimumSectionSize(1);
    View->verticalHeader()->setDefaultSectionSize(list->RowHeight());
    // Down to one row in a small window, where the list keeps its room first.
    View->setMinimumHeight(2 * View->frameWidth() + View->horizontalHeader()->sizeHint().height() +
                           list->RowHeight());
    View->horizontalHeader()->setStretchLastSection(true);
    // With this policy the context menu consists of the view's own actions, so an action must be
    // passed to addActions below to appear in it.
    View->setContextMenuPolicy(Qt::ActionsContextMenu);
    View->installEventFilter(this);

    GoTo = new QAction(QStringLiteral("Go to entry"), this);
    GoTo->setObjectName(QStringLiteral("FindingGoTo"));
    IgnoreFinding = new QAction(QStringLiteral("Ignore"), this);
    IgnoreFinding->setObjectName(QStringLiteral("FindingIgnore"));
    UnignoreFinding = new QAction(QStringLiteral("Do not ignore"), this);
    UnignoreFinding->setObjectName(QStringLiteral("FindingUnignore"));
    UseForAll = new QAction(QStringLiteral("Use this translation for all"), this);
    UseForAll->setObjectName(QStringLiteral("FindingUseForAll"));
    AddToDictionary = new QAction(QStringLiteral("Add to dictionary"), this);
    AddToDictionary->setObjectName(QStringLiteral("FindingAddToDictionary"));
    View->addActions({GoTo, IgnoreFinding, UnignoreFinding, UseForAll, AddToDictionary});

    // The summary and the switch share a row, to leave the rows below the height.
    auto *top = new QHBoxLayout;
    top->setSpacing(6);
    top->addWidget(Summary, 1);
    top->addWidget(ShowIgnored, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(2);
    column->addLayout(top);
    column->addWidget(View, 1);

    connect(&checks, &TCheckCommands::findingsChanged, this, [this] { Refresh(); });
    // Progress changes only the summary line; leaving the model alone keeps the rows and the
    // current one undisturbed.
    connect(&checks, &TCheckCommands::spellingProgressed, this, [this] { ShowSummary(); });
    connect(ShowIgnored, &QCheckBox::toggled, this, [this] { Refresh(); });
    connect(View, &QAbstractItemView::activated, this, [this] { GoToCurrent(); });
    // The selection model belongs to the model set above, so this connection has to come after
    // setModel. The actions are updated on every move, while the entry list follows only when the
    // view has the focus.
    connect(View->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        UpdateActions();
        // Moved by the user (keys, a click), not by the findings changing under a list
        // that has the focus.
        if (View->hasFocus()) FollowCurrent();
    });
    // The translation "use for all" offers follows the list's focused entry.
    connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { UpdateActions(); });
    connect(GoTo, &QAction::triggered, this, [this] { GoToCurrent(); });
    connect(IgnoreFinding, &QAction::triggered, this, [this] {
        if (const tlk::Finding *finding = Current())
            checks_.Ignore(*finding);
        else if (const TUnknownWord *word = CurrentWord())
            checks_.IgnoreWord(word->word);
    });
    connect(UnignoreFinding, &QAction::triggered, this, [this] {
        if (const tlk::Finding *finding = Current())
            checks_.Unignore(*finding);
        else if (const TUnknownWord *word = CurrentWord())
            checks_.UnignoreWord(word->word);
    });
    connect(AddToDictionary, &QAction::triggered, this, [this] {
        const TUnknownWord *word = CurrentWord();
        // The callback may be unset, in which case nothing happens; UpdateActions disables the
        // action then as well.
        if (word != nullptr && learner_) learner_(QString::fromStdString(word->word));
    });
    connect(UseForAll, &QAction::triggered, this, [this] { UseTranslationForAll(); });
    // Comes last because it fills the model and sets the texts and states of the widgets and
    // actions created above.
    Refresh();
}

QSize TFindingsPane::sizeHint() const {
    // A few rows at first, not the table view's own half screen: the list above keeps
    // most of the window.
    QSize size = QWidget::sizeHint();
    // Takes the view's own hint out of the pane's and puts header, frame and PaneRows rows in its
    // place. With a pane hint of 260, a view hint of 192, a header of 24, a frame of 1 and rows of
    // 18, this is 24 + 2 + 72 = 98 and the height becomes 260 - 192 + 98 = 166.
    const int rows = View->horizontalHeader()->sizeHint().height() + 2 * View->frameWidth() +
                     PaneRows * list_->RowHeight();
    size.setHeight(size.height() - View->sizeHint().height() + rows);
    return size;
}

bool TFindingsPane::eventFilter(QObject *watched, QEvent *event) {
    // Enter here goes to the finding's entry; it is not the window's Edit entry.
    if (watched == View && event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Accepting the override tells Qt to deliver the key to the view as an ordinary key
            // press instead of triggering a shortcut. The view then reports the row as activated,
            // which runs GoToCurrent.
            event->accept();
            return true;
        }
    }
    // Home and End go to the first and the last finding (a table view's own go to the
    // first and last column of a row, which whole-row selection makes nothing).
    if (watched == View && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const int rows = View->model()->rowCount();
        if ((key == Qt::Key_Home || key == Qt::Key_End) && rows > 0) {
            // Without a current index the column is -1, which would make the new index invalid, so
            // column 0 is used.
            const QModelIndex to = View->model()->index(key == Qt::Key_Home ? 0 : rows - 1,
                                                        std::max(0, View->currentIndex().column()));
            View->setCurrentIndex(to);
            View->scrollTo(to);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Picks the entry whose translation the group would take: the list's focused entry if it is a
// member, otherwise the finding's own. For members 4, 9 and 15 with index 4, focus on 9 gives 9
// and focus on 7 gives 4. A negative focus is ruled out before the cast, which would turn it into
// a huge entry number.
std::uint32_t TFindingsPane::SourceOf(const tlk::Finding &group) const {
    const int focused = list_->FocusedEntry();
    const auto &members = group.entries;
    const bool inGroup =
        focused >= 0 && std::find(members.begin(), members.end(),
                                  static_cast<std::uint32_t>(focused)) != members.end();
    return inGroup ? static_cast<std::uint32_t>(focused) : group.index;
}

QString TFindingsPane::QuotedText(std::uint32_t entry) const {
    // An entry past the table's end gives an empty text instead of a read outside the table.
    if (entry >= document_.Count()) return QString();
    return QStringLiteral("\"%1\"").arg(
        gui::Excerpt(document_.ToText(document_.Table().TextView(entry)), QuoteChars));
}

void TFindingsPane::UseTranslationForAll() {
    const tlk::Finding *finding = Current();
    if (finding == nullptr) return;
    // The finding goes with the findings the change brings: what is said after is
    // taken now.
    const std::uint32_t source = SourceOf(*finding);
    const std::size_t members = finding->entries.size();
    const QString quoted = QuotedText(source);
    // On false no message is shown, as the translation was not applied to the group.
    if (!checks_.UseForAll(*finding, source)) return;
    // The number is filled in first, then the quote and the count together in one pass, so a "%3"
    // inside the translation is not replaced.
    status_.ShowMessage(QStringLiteral("Entry %1's translation %2 is used for all %3 now.")
                            .arg(source)
                            .arg(quoted, EntriesText(static_cast<std::uint32_t>(members))));
}

// Moves the entry list along with the pane's current row but leaves the filter as it is. If the
// filter hides the entry, the user is only told so; GoToCurrent is what brings it into view.
void TFindingsPane::FollowCurrent() {
    // A word's row follows the first entry that holds it.
    std::uint32_t entry = 0;
    if (const tlk::Finding *finding = Current())
        entry = finding->index;
    else if (const TUnknownWord *word = CurrentWord())
        entry = word->first;
    else
        return;
    if (!entries_.RevealEntry(entry))
        status_.ShowMessage(
            QStringLiteral("The filter hides entry %1: Enter shows it.").arg(entry));
}

// Null when there is no current row or it holds a word. At most one of this and CurrentWord is
// non-null, which is why callers test them in turn.
const tlk::Finding *TFindingsPane::Current() const {
    return model_->FindingAt(View->currentIndex().row());
}

const TUnknownWord *TFindingsPane::CurrentWord() const {
    return model_->WordAt(View->currentIndex().row());
}

void TFindingsPane::UpdateActions() {
    const tlk::Finding *finding = Current();
    const TUnknownWord *word = CurrentWord();
    const bool any = finding != nullptr || word != nullptr;
    const bool ignored = any && model_->IsIgnored(View->currentIndex().row());
    GoTo->setEnabled(any);
    GoTo->setText(word != nullptr ? QStringLiteral("Show its entries")
                                  : QStringLiteral("Go to entry"));
    IgnoreFinding->setEnabled(any && !ignored);
    UnignoreFinding->setEnabled(any && ignored);
    AddToDictionary->setEnabled(word != nullptr && !ignored && learner_);
    // Only this check's findings offer a shared translation; for other rows the action is disabled
    // and gets its plain text back, so that no old quote stays in the menu.
    const bool group = finding != nullptr && finding->check == tlk::CheckId::Inconsistent;
    UseForAll->setEnabled(group);
    if (!group) {
        UseForAll->setText(QStringLiteral("Use this translation for all"));
        return;
    }
    // "&" marks a menu item's key; the quote is the entry's own text.
    QString quoted = QuotedText(SourceOf(*finding));
    quoted.replace(QLatin1Char('&'), QStringLiteral("&&"));
    // The quote goes in last, so percent signs in the translation cannot be taken for markers
    // still to be filled.
    UseForAll->setText(QStringLiteral("Use this translation for all %1 entries: %2")
                           .arg(finding->entries.size())
                           .arg(quoted));
}

// Composes the line from the totals, then the progress of checks still running. Ignored findings
// are not counted here; the check box carries their number.
void TFindingsPane::ShowSummary() {
    std::map<int, int> counts;  // by check, in the checks' order
    for (const tlk::Finding &finding : checks_.Findings())
        ++counts[static_cast<int>(finding.check)];
    QStringList parts;
    for (const auto &[check, count] : counts)
        parts << QStringLiteral("%1: %2")
                     .arg(QLatin1String(tlk::InfoOf(static_cast<tlk::CheckId>(check)).key))
                     .arg(count);
    QStringList text;
    if (!parts.isEmpty())
        text << QStringLiteral("%1 findings (%2)")
                    .arg(checks_.Findings().size())
                    .arg(parts.join(QStringLiteral(", ")));
    if (const std::size_t words = checks_.UnknownWordCount(); words != 0) {
        const std::uint64_t occurrences = checks_.UnknownOccurrences();
        QString spelling = QStringLiteral("%1 unknown word%2 (%3 occurrence%4)")
                               .arg(words)
                               .arg(words == 1 ? "" : "s")
                               .arg(occurrences)
                               .arg(occurrences == 1 ? "" : "s");
        // The list can hold fewer words than were counted: with 2500 counted and 1000 listed, the
        // text adds that the 1000 most frequent are listed.
        if (checks_.UnknownWords().size() < words)
            spelling +=
                QStringLiteral(", the %1 most frequent listed").arg(checks_.UnknownWords().size());
        text << spelling;
    }
    QString shown;
    if (!checks_.IsRunning())
        shown = QStringLiteral(
            "Open a reference (File > Compare with...) to check the translation against it, "
            "or choose a dictionary in the Spelling menu.");
    else if (!text.isEmpty())
        shown = text.join(QStringLiteral("; "));
    else if (!checks_.IsChecking())
        shown = QStringLiteral("No findings.");
    // What is still being looked at: the findings so far are not all there are.
    const auto add = [&shown](const QString &part) {
        shown += shown.isEmpty() ? part : QLatin1Char(' ') + part;
    };
    // A negative progress means there is none to report, while 0 is shown as 0%.
    if (const int progress = checks_.CheckProgress(); progress >= 0)
        add(QStringLiteral("Checking against the reference: %1% of the table so far.")
                .arg(progress));
    if (const int progress = checks_.SpellingProgress(); progress >= 0)
        add(QStringLiteral("Checking the spelling: %1% of the table so far.").arg(progress));
    Summary->setText(shown);
}

void TFindingsPane::Refresh() {
    const bool aside = ShowIgnored->isChecked();
    ShowSummary();
    const std::size_t ignored = checks_.Ignored().size() + checks_.IgnoredWords().size();
    if (ignored != 0)
        ShowIgnored->setText(QStringLiteral("Show ignored (%1)").arg(ignored));
    else
        ShowIgnored->setText(QStringLiteral("Show ignored"));
    // The current row stays where it was: after a finding is set aside, the next one.
    const QModelIndex current = View->currentIndex();
    model_->SetRows(checks_.Findings(), aside ? &checks_.Ignored() : nullptr,
                    checks_.UnknownWords(), aside ? &checks_.IgnoredWords() : nullptr);
    const int rows = View->model()->rowCount();
    // The same row number now holds the next finding, and the last row is used when the list
    // became too short: row 6 of 7 becomes row 5 once 6 are left. Setting it signals a change of
    // row, so the entry list follows if the view has the focus.
    if (current.isValid() && rows > 0)
        View->setCurrentIndex(
            View->model()->index(std::min(current.row(), rows - 1), current.column()));
    // Needed even so, because the reset clears the current index without a signal; with no row
    // left, the actions would otherwise stay enabled.
    UpdateActions();
}

// A finding selects its entry in the list; a word instead filters the list to the entries that
// hold it.
void TFindingsPane::GoToCurrent() {
    if (const tlk::Finding *finding = Current()) {
        entries_.SelectEntry(static_cast<int>(finding->index), list_);
        return;
    }
    // A word stands in many entries: the list shows only those.
    const TUnknownWord *word = CurrentWord();
    if (word == nullptr) return;
    filter_->ShowOnly(QStringLiteral("entries with \"%1\"").arg(QString::fromStdString(word->word)),
                      [this, text = word->word](std::uint32_t entry) {
                          return checks_.EntryHasWord(entry, text);
                      });
}
