#include "app/panes/FindingsPane.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

#include "app/commands/CheckCommands.h"
#include "app/commands/EntryCommands.h"
#include "app/document/TableDocument.h"
#include "app/views/EntryList.h"
#include "app/views/StatusPanels.h"
#include "gui/Convert.h"

namespace {
// The longest quote of a translation in a menu item or the status bar.
constexpr int QuoteChars = 40;
// Rows of findings the pane asks room for when it opens.
constexpr int PaneRows = 4;
}  // namespace

void TFindingsModel::SetFindings(std::vector<tlk::Finding> findings, std::size_t firstIgnored) {
    beginResetModel();
    findings_ = std::move(findings);
    firstIgnored_ = firstIgnored;
    endResetModel();
}

int TFindingsModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(findings_.size());
}

int TFindingsModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TFindingsModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return QVariant();
    const tlk::Finding &finding = At(index.row());
    if (role == Qt::UserRole) {
        // What the columns sort by: the index as a number.
        if (index.column() == IndexColumn) return finding.index;
        return data(index, Qt::DisplayRole);
    }
    if (role != Qt::DisplayRole) return QVariant();
    switch (index.column()) {
        case IndexColumn:
            return finding.last > finding.index
                       ? QStringLiteral("%1-%2").arg(finding.index).arg(finding.last)
                       : QString::number(finding.index);
        case CheckColumn: {
            const QString key = QLatin1String(tlk::InfoOf(finding.check).key);
            return IsIgnored(index.row()) ? QStringLiteral("%1 (ignored)").arg(key) : key;
        }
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

TFindingsPane::TFindingsPane(TTableDocument &document, TCheckCommands &checks,
                             TEntryCommands &entries, TListView *list, TStatusPanels &status,
                             QWidget *parent)
    : QWidget(parent),
      document_(document),
      checks_(checks),
      entries_(entries),
      list_(list),
      status_(status),
      model_(new TFindingsModel(this)),
      sorted_(new QSortFilterProxyModel(this)) {
    setObjectName(QStringLiteral("FindingsPane"));
    Summary = new QLabel(this);
    Summary->setObjectName(QStringLiteral("FindingsSummary"));
    Summary->setTextFormat(Qt::PlainText);
    Summary->setWordWrap(true);
    ShowIgnored = new QCheckBox(QStringLiteral("Show ignored"), this);
    ShowIgnored->setObjectName(QStringLiteral("FindingsShowIgnored"));
    sorted_->setSourceModel(model_);
    sorted_->setSortRole(Qt::UserRole);
    View = new QTableView(this);
    View->setObjectName(QStringLiteral("FindingsView"));
    View->setModel(sorted_);
    View->setSortingEnabled(true);
    View->sortByColumn(TFindingsModel::IndexColumn, Qt::AscendingOrder);
    View->setSelectionBehavior(QAbstractItemView::SelectRows);
    View->setSelectionMode(QAbstractItemView::SingleSelection);
    View->setEditTriggers(QAbstractItemView::NoEditTriggers);
    View->setWordWrap(false);
    View->verticalHeader()->hide();
    // Rows as high as the entry list's: as many findings in view as entries there.
    View->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    View->verticalHeader()->setMinimumSectionSize(1);
    View->verticalHeader()->setDefaultSectionSize(list->RowHeight());
    // Down to one row in a small window, where the list keeps its room first.
    View->setMinimumHeight(2 * View->frameWidth() + View->horizontalHeader()->sizeHint().height() +
                           list->RowHeight());
    View->horizontalHeader()->setStretchLastSection(true);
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
    View->addActions({GoTo, IgnoreFinding, UnignoreFinding, UseForAll});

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
    connect(&checks, &TCheckCommands::spellingProgressed, this, [this] { ShowSummary(); });
    connect(ShowIgnored, &QCheckBox::toggled, this, [this] { Refresh(); });
    connect(View, &QAbstractItemView::activated, this, [this] { GoToCurrent(); });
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
        if (const tlk::Finding *finding = Current()) checks_.Ignore(*finding);
    });
    connect(UnignoreFinding, &QAction::triggered, this, [this] {
        if (const tlk::Finding *finding = Current()) checks_.Unignore(*finding);
    });
    connect(UseForAll, &QAction::triggered, this, [this] { UseTranslationForAll(); });
    Refresh();
}

QSize TFindingsPane::sizeHint() const {
    // A few rows at first, not the table view's own half screen: the list above keeps
    // most of the window.
    QSize size = QWidget::sizeHint();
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
            const QModelIndex to = View->model()->index(key == Qt::Key_Home ? 0 : rows - 1,
                                                        std::max(0, View->currentIndex().column()));
            View->setCurrentIndex(to);
            View->scrollTo(to);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

std::uint32_t TFindingsPane::SourceOf(const tlk::Finding &group) const {
    const int focused = list_->FocusedEntry();
    const auto &members = group.entries;
    const bool inGroup =
        focused >= 0 && std::find(members.begin(), members.end(),
                                  static_cast<std::uint32_t>(focused)) != members.end();
    return inGroup ? static_cast<std::uint32_t>(focused) : group.index;
}

QString TFindingsPane::QuotedText(std::uint32_t entry) const {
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
    if (!checks_.UseForAll(*finding, source)) return;
    status_.ShowMessage(QStringLiteral("Entry %1's translation %2 is used for all %3 now.")
                            .arg(source)
                            .arg(quoted, EntriesText(static_cast<std::uint32_t>(members))));
}

void TFindingsPane::FollowCurrent() {
    const tlk::Finding *finding = Current();
    if (finding == nullptr) return;
    if (!entries_.RevealEntry(finding->index))
        status_.ShowMessage(
            QStringLiteral("The filter hides entry %1: Enter shows it.").arg(finding->index));
}

const tlk::Finding *TFindingsPane::Current() const {
    const QModelIndex current = sorted_->mapToSource(View->currentIndex());
    return current.isValid() ? &model_->At(current.row()) : nullptr;
}

void TFindingsPane::UpdateActions() {
    const tlk::Finding *finding = Current();
    const QModelIndex current = sorted_->mapToSource(View->currentIndex());
    const bool ignored = current.isValid() && model_->IsIgnored(current.row());
    GoTo->setEnabled(finding != nullptr);
    IgnoreFinding->setEnabled(finding != nullptr && !ignored);
    UnignoreFinding->setEnabled(finding != nullptr && ignored);
    const bool group = finding != nullptr && finding->check == tlk::CheckId::Inconsistent;
    UseForAll->setEnabled(group);
    if (!group) {
        UseForAll->setText(QStringLiteral("Use this translation for all"));
        return;
    }
    // "&" marks a menu item's key; the quote is the entry's own text.
    QString quoted = QuotedText(SourceOf(*finding));
    quoted.replace(QLatin1Char('&'), QStringLiteral("&&"));
    UseForAll->setText(QStringLiteral("Use this translation for all %1 entries: %2")
                           .arg(finding->entries.size())
                           .arg(quoted));
}

void TFindingsPane::ShowSummary() {
    std::map<int, int> counts;  // by check, in the checks' order
    for (const tlk::Finding &finding : checks_.Findings())
        ++counts[static_cast<int>(finding.check)];
    QStringList parts;
    for (const auto &[check, count] : counts)
        parts << QStringLiteral("%1: %2")
                     .arg(QLatin1String(tlk::InfoOf(static_cast<tlk::CheckId>(check)).key))
                     .arg(count);
    if (!checks_.IsRunning())
        Summary->setText(
            QStringLiteral("Open a reference (File > Compare with...) to check the "
                           "translation against it, or choose a dictionary in the Spelling "
                           "menu."));
    else if (parts.isEmpty())
        Summary->setText(QStringLiteral("No findings."));
    else
        Summary->setText(QStringLiteral("%1 findings (%2)")
                             .arg(checks_.Findings().size())
                             .arg(parts.join(QStringLiteral(", "))));
    if (const int progress = checks_.SpellingProgress(); progress >= 0)
        Summary->setText(
            Summary->text() +
            QStringLiteral(" Checking the spelling: %1% of the table so far.").arg(progress));
}

void TFindingsPane::Refresh() {
    std::vector<tlk::Finding> shown = checks_.Findings();
    const std::size_t firstIgnored = shown.size();
    if (ShowIgnored->isChecked())
        shown.insert(shown.end(), checks_.Ignored().begin(), checks_.Ignored().end());
    ShowSummary();
    if (!checks_.Ignored().empty())
        ShowIgnored->setText(QStringLiteral("Show ignored (%1)").arg(checks_.Ignored().size()));
    else
        ShowIgnored->setText(QStringLiteral("Show ignored"));
    // The current row stays where it was: after a finding is set aside, the next one.
    const QModelIndex current = View->currentIndex();
    model_->SetFindings(std::move(shown), firstIgnored);
    const int rows = View->model()->rowCount();
    if (current.isValid() && rows > 0)
        View->setCurrentIndex(
            View->model()->index(std::min(current.row(), rows - 1), current.column()));
    UpdateActions();
}

void TFindingsPane::GoToCurrent() {
    if (const tlk::Finding *finding = Current())
        entries_.SelectEntry(static_cast<int>(finding->index), list_);
}
