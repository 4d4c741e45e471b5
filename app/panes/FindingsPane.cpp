#include "app/panes/FindingsPane.h"

#include <QAction>
#include <QCheckBox>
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
#include "app/views/EntryList.h"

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

TFindingsPane::TFindingsPane(TCheckCommands &checks, TEntryCommands &entries, TListView *list,
                             QWidget *parent)
    : QWidget(parent),
      checks_(checks),
      entries_(entries),
      list_(list),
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

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 2);
    column->addWidget(Summary);
    column->addWidget(ShowIgnored);
    column->addWidget(View, 1);

    connect(&checks, &TCheckCommands::findingsChanged, this, [this] { Refresh(); });
    connect(&checks, &TCheckCommands::spellingProgressed, this, [this] { ShowSummary(); });
    connect(ShowIgnored, &QCheckBox::toggled, this, [this] { Refresh(); });
    connect(View, &QAbstractItemView::activated, this, [this] { GoToCurrent(); });
    connect(View->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { UpdateActions(); });
    connect(GoTo, &QAction::triggered, this, [this] { GoToCurrent(); });
    connect(IgnoreFinding, &QAction::triggered, this, [this] {
        if (const tlk::Finding *finding = Current()) checks_.Ignore(*finding);
    });
    connect(UnignoreFinding, &QAction::triggered, this, [this] {
        if (const tlk::Finding *finding = Current()) checks_.Unignore(*finding);
    });
    connect(UseForAll, &QAction::triggered, this, [this] {
        const tlk::Finding *finding = Current();
        if (finding == nullptr) return;
        // The translation of the entry the list has in focus, when it is one of the
        // group's; otherwise the group's first.
        const int focused = list_->FocusedEntry();
        const auto &members = finding->entries;
        const bool inGroup =
            focused >= 0 && std::find(members.begin(), members.end(),
                                      static_cast<std::uint32_t>(focused)) != members.end();
        checks_.UseForAll(*finding, inGroup ? static_cast<std::uint32_t>(focused) : finding->index);
    });
    Refresh();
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
    return QWidget::eventFilter(watched, event);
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
    UseForAll->setText(
        group
            ? QStringLiteral("Use this translation for all %1 entries").arg(finding->entries.size())
            : QStringLiteral("Use this translation for all"));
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
    model_->SetFindings(std::move(shown), firstIgnored);
    UpdateActions();
}

void TFindingsPane::GoToCurrent() {
    if (const tlk::Finding *finding = Current())
        entries_.SelectEntry(static_cast<int>(finding->index), list_);
}
