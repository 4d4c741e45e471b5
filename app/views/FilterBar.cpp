#include "app/views/FilterBar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <span>

#include "app/document/TableDocument.h"
#include "app/views/EntryList.h"

namespace {
// Entries scanned between two looks at the clock, and the time one slice may take
// before the window gets its events again. A chunk of typical texts takes about 2 ms,
// so a slice ends soon after its time; entries spelled one by one take microseconds
// each, and are looked at in smaller chunks.
constexpr std::uint32_t Chunk = 4096;
constexpr std::uint32_t SpelledChunk = 256;
constexpr qint64 SliceMs = 12;
}  // namespace

TFilterBar::TFilterBar(TTableDocument &document, TListView *list, QWidget *parent)
    : QWidget(parent), document_(document), list_(list) {
    setObjectName(QStringLiteral("FilterBar"));
    FilterEdit = new QLineEdit(this);
    FilterEdit->setObjectName(QStringLiteral("FilterEdit"));
    FilterEdit->setPlaceholderText(QStringLiteral("Filter (Ctrl+F)"));
    FilterEdit->setClearButtonEnabled(true);
    FilterEdit->setMaxLength(INT_MAX);
    CaseBox = new QCheckBox(QStringLiteral("Case sensitive"), this);
    CaseBox->setObjectName(QStringLiteral("FilterCaseBox"));
    RegexBox = new QCheckBox(QStringLiteral("Regular expression"), this);
    RegexBox->setObjectName(QStringLiteral("FilterRegexBox"));
    EmptyBox = new QCheckBox(QStringLiteral("empty texts only"), this);
    EmptyBox->setObjectName(QStringLiteral("FilterEmptyBox"));
    ReferenceBox = new QComboBox(this);
    ReferenceBox->setObjectName(QStringLiteral("FilterReferenceBox"));
    ReferenceBox->addItems({QStringLiteral("any entry"), QStringLiteral("same as reference"),
                            QStringLiteral("differs from reference"),
                            QStringLiteral("missing in reference")});
    ReferenceBox->setVisible(false);
    FindingsBox = new QComboBox(this);
    FindingsBox->setObjectName(QStringLiteral("FilterFindingsBox"));
    FindingsBox->setVisible(false);
    SpellingBox = new QCheckBox(QStringLiteral("spelling errors"), this);
    SpellingBox->setObjectName(QStringLiteral("FilterSpellingBox"));
    SpellingBox->setVisible(false);
    OnlyBox = new QCheckBox(this);
    OnlyBox->setObjectName(QStringLiteral("FilterOnlyBox"));
    OnlyBox->setVisible(false);
    StateLabel = new QLabel(this);
    StateLabel->setObjectName(QStringLiteral("FilterStateLabel"));
    StateLabel->setTextFormat(Qt::PlainText);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->addWidget(FilterEdit, 1);
    row->addWidget(CaseBox);
    row->addWidget(RegexBox);
    row->addWidget(EmptyBox);
    row->addWidget(ReferenceBox);
    row->addWidget(FindingsBox);
    row->addWidget(SpellingBox);
    row->addWidget(OnlyBox);
    row->addWidget(StateLabel);

    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, [this] { RunSlice(); });
    connect(FilterEdit, &QLineEdit::textChanged, this, [this] { Start(); });
    for (QCheckBox *box : {CaseBox, RegexBox, EmptyBox, SpellingBox})
        connect(box, &QCheckBox::toggled, this, [this] { Start(); });
    connect(OnlyBox, &QCheckBox::toggled, this, [this](bool on) {
        if (on) return;
        only_ = nullptr;
        OnlyBox->setVisible(false);
        Start();
    });
    connect(ReferenceBox, &QComboBox::currentIndexChanged, this, [this] { Start(); });
    connect(FindingsBox, &QComboBox::currentIndexChanged, this, [this] { Start(); });
    // Opening or closing a table shows every entry: the filter is cleared with it.
    connect(list_->Model(), &TEntryListModel::FilterDropped, this, [this] {
        if (!clearing_) Clear();
    });
    connect(&document, &TTableDocument::changed, this,
            [this](const TTableChange &change) { TableChanged(change); });
    connect(&document, &TTableDocument::codePageChanged, this, [this] { PageChanged(); });
    FilterEdit->installEventFilter(this);
}

bool TFilterBar::eventFilter(QObject *watched, QEvent *event) {
    if (watched == FilterEdit && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        Clear();
        return true;
    }
    // Undo and Redo belong to the table, not to what was typed here: the box does not
    // claim their keys, so Edit > Undo gets them.
    if (watched == FilterEdit && event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo) ||
            key->keyCombination() == QKeyCombination(Qt::CTRL, Qt::Key_Y)) {
            event->ignore();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool TFilterBar::IsActive() const {
    return !FilterEdit->text().isEmpty() || EmptyBox->isChecked() ||
           (reference_ != nullptr && ReferenceBox->currentIndex() > 0) ||
           (picker_ && FindingsBox->currentIndex() > 0) ||
           (spelling_ && SpellingBox->isChecked()) || only_;
}

void TFilterBar::Clear() {
    clearing_ = true;
    {
        const QSignalBlocker quiet[] = {QSignalBlocker(FilterEdit),   QSignalBlocker(CaseBox),
                                        QSignalBlocker(RegexBox),     QSignalBlocker(EmptyBox),
                                        QSignalBlocker(ReferenceBox), QSignalBlocker(FindingsBox)};
        FilterEdit->clear();
        EmptyBox->setChecked(false);
        ReferenceBox->setCurrentIndex(0);
        FindingsBox->setCurrentIndex(0);
        SpellingBox->setChecked(false);
        const QSignalBlocker quietOnly(OnlyBox);
        OnlyBox->setChecked(false);
        OnlyBox->setVisible(false);
        only_ = nullptr;
        focusFirst_ = false;
    }
    timer_.stop();
    filter_.reset();
    ShowAll();
    StateLabel->clear();
    clearing_ = false;
}

void TFilterBar::ShowAll() {
    TEntryListModel *model = list_->Model();
    if (!model->IsFiltered()) return;
    const int focused = list_->FocusedEntry();
    clearing_ = true;
    model->SetCount(static_cast<int>(document_.Count()));
    clearing_ = false;
    // The rows keep their selection by position, which now shows other entries: the
    // next Delete must not take those.
    list_->ClearSelectionNow();
    if (focused < 0 || focused >= model->rowCount()) return;
    const QModelIndex at = model->index(focused, 0);
    list_->LayOutNow();
    list_->selectionModel()->setCurrentIndex(
        at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    list_->scrollTo(at, QAbstractItemView::PositionAtCenter);
}

void TFilterBar::PageChanged() {
    lastFilter_.reset();
    lastResult_ = {};
    if (IsActive()) Start();
}

void TFilterBar::TableChanged(const TTableChange &change) {
    lastFilter_.reset();
    lastResult_ = {};
    if (change.kind == TTableChange::Changed) {
        if (IsActive()) Start(true);
        return;
    }
    // Inserted entries show and removed ones go with their rows (the list's model keeps
    // them); an opened or closed table has cleared the filter.
    if (IsRunning())
        Start(refresh_);
    else
        ShowCount();
}

void TFilterBar::FindingsChanged() {
    const bool byFindings = (picker_ && FindingsBox->currentIndex() > 0) ||
                            (spelling_ && SpellingBox->isChecked()) || only_;
    if (!byFindings) return;
    lastFilter_.reset();
    lastResult_ = {};
    Start(true);
}

void TFilterBar::SetReference(const tlk::ReferenceCompare *reference) {
    const bool wasUsed = reference_ != nullptr && ReferenceBox->currentIndex() > 0;
    reference_ = reference;
    lastFilter_.reset();
    lastResult_ = {};
    ReferenceBox->setVisible(reference != nullptr);
    if (reference == nullptr) {
        const QSignalBlocker quiet(ReferenceBox);
        ReferenceBox->setCurrentIndex(0);
    }
    if (wasUsed || (reference != nullptr && ReferenceBox->currentIndex() > 0)) Start();
}

void TFilterBar::SetFindingChoices(const QStringList &choices,
                                   std::function<bool(std::uint32_t, int)> picker) {
    const bool wasUsed = picker_ && FindingsBox->currentIndex() > 0;
    const QString chosen = FindingsBox->currentText();
    picker_ = choices.isEmpty() ? nullptr : std::move(picker);
    {
        const QSignalBlocker quiet(FindingsBox);
        FindingsBox->clear();
        if (picker_) {
            FindingsBox->addItem(QStringLiteral("all entries"));
            FindingsBox->addItems(choices);
            FindingsBox->setCurrentIndex(std::max(0, FindingsBox->findText(chosen)));
        }
    }
    FindingsBox->setVisible(static_cast<bool>(picker_));
    lastFilter_.reset();
    lastResult_ = {};
    // The checks starting (a dictionary arriving) change nothing a filter not by
    // findings shows; one by findings runs again and the list keeps its place.
    if (wasUsed || (picker_ && FindingsBox->currentIndex() > 0)) Start(true);
}

void TFilterBar::SetSpellingPicker(std::function<bool(std::uint32_t)> picker) {
    const bool wasUsed = spelling_ && SpellingBox->isChecked();
    spelling_ = std::move(picker);
    SpellingBox->setVisible(static_cast<bool>(spelling_));
    lastFilter_.reset();
    lastResult_ = {};
    // A dictionary arriving changes nothing a filter not by spelling shows; one by
    // spelling runs again and the list keeps its place.
    if (wasUsed || (spelling_ && SpellingBox->isChecked())) Start(true);
}

void TFilterBar::ShowOnly(const QString &what, std::function<bool(std::uint32_t)> picker) {
    only_ = std::move(picker);
    {
        const QSignalBlocker quiet(OnlyBox);
        OnlyBox->setText(what);
        OnlyBox->setChecked(true);
    }
    OnlyBox->setVisible(true);
    focusFirst_ = true;
    lastFilter_.reset();
    lastResult_ = {};
    Start();
}

void TFilterBar::Start(bool refresh) {
    // The same filter again while its first result is still coming is that first result.
    refresh_ = refresh && (refresh_ || !IsRunning());
    timer_.stop();
    filter_.reset();
    if (!document_.IsOpen()) return;  // no table
    if (!IsActive()) {
        ShowAll();
        StateLabel->clear();
        return;
    }
    tlk::FilterOptions options;
    options.caseSensitive = CaseBox->isChecked();
    options.regex = RegexBox->isChecked();
    options.emptyTextsOnly = EmptyBox->isChecked();
    if (reference_ != nullptr && ReferenceBox->currentIndex() > 0) {
        options.reference = reference_;
        options.referenceState = static_cast<tlk::ReferenceState>(ReferenceBox->currentIndex() - 1);
    }
    std::function<bool(std::uint32_t, int)> findings;
    if (picker_ && FindingsBox->currentIndex() > 0) findings = picker_;
    std::function<bool(std::uint32_t)> spelling;
    if (spelling_ && SpellingBox->isChecked()) spelling = spelling_;
    if (findings || spelling || only_)
        options.picked = [findings, spelling, only = only_,
                          choice = FindingsBox->currentIndex()](std::uint32_t entry) {
            return (!only || only(entry)) && (!findings || findings(entry, choice)) &&
                   (!spelling || spelling(entry));
        };
    chunk_ = spelling ? SpelledChunk : Chunk;
    QByteArray pattern;
    if (!document_.FromText(FilterEdit->text(), &pattern)) {
        // A character the code page cannot hold occurs in no entry.
        list_->Model()->SetRowMap({}, document_.Count());
        StateLabel->setText(QStringLiteral("0 of %1").arg(document_.Count()));
        return;
    }
    filter_.emplace(std::string_view(pattern.constData(), pattern.size()), options,
                    document_.Page());
    if (!filter_->IsValid()) {
        // Half-typed patterns are common: the list stays as it was meanwhile.
        const tlk::SearchError &error = filter_->Error();
        StateLabel->setText(QStringLiteral("Not a valid regular expression (at character %1): %2")
                                .arg(error.offset + 1)
                                .arg(QString::fromStdString(error.text)));
        filter_.reset();
        return;
    }
    narrowing_ = lastFilter_ && filter_->Narrows(*lastFilter_);
    found_.clear();
    next_ = 0;
    if (refresh_) {
        // From the event loop: the findings a change brings are made after the filter
        // hears of it, and several changes in a row scan once.
        timer_.start();
        return;
    }
    StateLabel->setText(QStringLiteral("filtering..."));
    RunSlice();
}

void TFilterBar::RunSlice() {
    if (!filter_) {
        timer_.stop();
        return;
    }
    QElapsedTimer clock;
    clock.start();
    const std::uint32_t total =
        narrowing_ ? static_cast<std::uint32_t>(lastResult_.size()) : document_.Count();
    while (next_ < total) {
        const std::uint32_t end = std::min(total, next_ + chunk_);
        tlk::SearchError error;
        const tlk::ScanStatus status =
            narrowing_
                ? filter_->Scan(
                      document_.Table(),
                      std::span<const std::uint32_t>(lastResult_).subspan(next_, end - next_),
                      nullptr, &found_, &error)
                : filter_->Scan(document_.Table(), next_, end, nullptr, &found_, &error);
        if (status == tlk::ScanStatus::Failed) {
            timer_.stop();
            filter_.reset();
            StateLabel->setText(QString::fromStdString(error.text));
            return;
        }
        next_ = end;
        if (clock.elapsed() >= SliceMs) break;
    }
    if (next_ >= total) {
        Finish();
        return;
    }
    if (!timer_.isActive()) timer_.start();
}

void TFilterBar::Finish() {
    timer_.stop();
    TEntryListModel *model = list_->Model();
    const bool refresh = refresh_ && model->IsFiltered();
    refresh_ = false;
    // The same rows again keep their selection as it is.
    if (!refresh || found_ != model->RowMap() || model->TableCount() != document_.Count()) {
        const int focused = list_->FocusedEntry();
        const int topRow = list_->TopIndex();
        const int top = topRow < 0 ? -1 : static_cast<int>(model->EntryAt(topRow));
        model->SetRowMap(found_, document_.Count());
        if (refresh)
            KeepPlace(focused, top);
        else
            ShowResult(focused);
    }
    ShowCount();
    lastFilter_ = std::move(filter_);
    filter_.reset();
    lastResult_ = std::move(found_);
    found_ = {};
    if (focusFirst_ && list_->ItemCount() > 0) {
        const QModelIndex first = list_->Model()->index(0, 0);
        list_->selectionModel()->setCurrentIndex(
            first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        list_->scrollTo(first);
    }
    focusFirst_ = false;
}

void TFilterBar::ShowResult(int focused) {
    TEntryListModel *model = list_->Model();
    // The rows are new, but the view would keep the old scroll position.
    list_->LayOutNow();
    const int row = focused < 0 ? -1 : model->RowOf(static_cast<std::uint32_t>(focused));
    if (row < 0) {
        list_->scrollToTop();
        return;
    }
    const QModelIndex at = model->index(row, 0);
    list_->selectionModel()->setCurrentIndex(
        at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    list_->scrollTo(at, QAbstractItemView::PositionAtCenter);
}

void TFilterBar::KeepPlace(int focused, int top) {
    TEntryListModel *model = list_->Model();
    const int count = model->rowCount();
    list_->LayOutNow();
    if (count == 0) return;
    if (top >= 0)
        list_->scrollTo(
            model->index(std::min(model->RowAtOrAfter(static_cast<std::uint32_t>(top)), count - 1),
                         0),
            QAbstractItemView::PositionAtTop);
    if (focused < 0) return;
    // An entry that left the list hands the focus on to the next, as a deleted one does.
    const int row = std::min(model->RowAtOrAfter(static_cast<std::uint32_t>(focused)), count - 1);
    list_->selectionModel()->setCurrentIndex(
        model->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TFilterBar::ShowCount() {
    if (!list_->Model()->IsFiltered() || IsRunning()) return;
    StateLabel->setText(
        QStringLiteral("%1 of %2").arg(list_->Model()->rowCount()).arg(document_.Count()));
}
