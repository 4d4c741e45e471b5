#include "app/views/FilterBar.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QScopedValueRollback>
#include <QToolButton>
#include <algorithm>
#include <span>
#include <vector>

#include "app/document/TableDocument.h"
#include "app/views/EntryList.h"
#include "app/views/detail/ElidedLabel.h"
#include "gui/SliceClock.h"

namespace {
// Entries scanned between two looks at the clock, and the time one slice may take
// before the window gets its events again. A chunk of typical texts takes about 2 ms,
// so a slice ends soon after its time; entries spelled one by one take microseconds
// each, and are looked at in smaller chunks.
constexpr std::uint32_t Chunk = 4096;
constexpr std::uint32_t SpelledChunk = 256;
constexpr qint64 SliceNs = 12'000'000;
// The filter box keeps room for this many characters, however narrow the window.
constexpr int BoxCharacters = 25;

// The bar never takes more rows than this: what does not fit folds into a menu.
constexpr int MostRows = 2;
}  // namespace

// The bar's rows: the filter box first, then the options in their order, the fold
// button and the state label. What does not fit beside the box (at its least width)
// moves to the next row; when two rows cannot hold every option, the last ones fold into
// the button's menu. The box takes what is left of the first row, the state label what
// is left of its row. An option that is not offered (a reference's states without a
// reference) takes no room.
class TFilterBar::Rows : public QLayout {
public:
    Rows(QWidget *bar, QWidget *box, std::vector<QWidget *> options, QWidget *more, QWidget *state,
         std::function<void()> arranged)
        : QLayout(bar),
          box_(box),
          options_(std::move(options)),
          more_(more),
          state_(state),
          arranged_(std::move(arranged)) {
        offered_.assign(options_.size(), true);
        addWidget(box_);
        for (QWidget *option : options_) addWidget(option);
        addWidget(more_);
        addWidget(state_);
    }
    ~Rows() override {
        while (QLayoutItem *item = Rows::takeAt(0)) delete item;
    }

    void SetOffered(QWidget *option, bool offered) {
        const auto at = std::find(options_.begin(), options_.end(), option);
        if (at == options_.end()) return;
        offered_[static_cast<std::size_t>(at - options_.begin())] = offered;
        // Shown or hidden at once, not at the next layout pass: whoever offered it may
        // look.
        if (geometry().width() > 0)
            setGeometry(geometry());
        else
            option->setVisible(offered);
        invalidate();
    }
    // The offered options folded into the menu at the present width.
    std::vector<QWidget *> Folded() const { return Arrange(Inside(geometry()).width()).folded; }

    void addItem(QLayoutItem *item) override { items_.append(item); }
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem *itemAt(int index) const override { return items_.value(index); }
    QLayoutItem *takeAt(int index) override {
        return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const QMargins m = contentsMargins();
        return Height(Arrange(width - m.left() - m.right()).rows) + m.top() + m.bottom();
    }
    QSize sizeHint() const override {
        int width = Hint(box_), height = box_->sizeHint().height();
        for (std::size_t i = 0; i < options_.size(); ++i) {
            if (!offered_[i]) continue;
            width += Spacing() + Hint(options_[i]);
            height = std::max(height, options_[i]->sizeHint().height());
        }
        width += Spacing() + Hint(state_);
        const QMargins m = contentsMargins();
        return {width + m.left() + m.right(), height + m.top() + m.bottom()};
    }
    QSize minimumSize() const override {
        // As high as the rows at the present width: the window cannot be made so low
        // that the list and the panes below lose their room to the bar.
        const QMargins m = contentsMargins();
        const int height =
            geometry().width() > 0 ? heightForWidth(geometry().width()) : sizeHint().height();
        return {Least(box_) + m.left() + m.right(), height};
    }
    void setGeometry(const QRect &rect) override {
        QLayout::setGeometry(rect);
        // Showing an option below lays the bar out again from inside this pass; this
        // pass places everything.
        if (arranging_) return;
        const QScopedValueRollback<bool> arranging(arranging_, true);
        const QRect area = Inside(rect);
        const Plan plan = Arrange(area.width());
        for (std::size_t i = 0; i < options_.size(); ++i)
            options_[i]->setVisible(offered_[i] && std::find(plan.folded.begin(), plan.folded.end(),
                                                             options_[i]) == plan.folded.end());
        more_->setVisible(!plan.folded.empty());
        int y = area.top();
        for (const std::vector<QWidget *> &row : plan.rows) {
            const int height = RowHeight(row);
            int taken = -Spacing();
            for (QWidget *widget : row) taken += Spacing() + Width(widget, area.width());
            const bool boxRow = row.front() == box_;
            int x = area.left();
            for (QWidget *widget : row) {
                int width = Width(widget, area.width());
                if (widget == (boxRow ? box_ : state_)) width += std::max(0, area.width() - taken);
                const int h = std::min(height, widget->sizeHint().height());
                widget->setGeometry(QRect(x, y + (height - h) / 2, width, h));
                x += width + Spacing();
            }
            y += height + Spacing();
        }
        const int height = Height(plan.rows);
        if (height != arrangedHeight_) {
            arrangedHeight_ = height;
            // The least height changed with the width: the layouts above ask again
            // once this one is done.
            if (QWidget *bar = parentWidget())
                QMetaObject::invokeMethod(bar, &QWidget::updateGeometry, Qt::QueuedConnection);
        }
        if (arranged_) arranged_();
    }

private:
    struct Plan {
        std::vector<std::vector<QWidget *>> rows;
        std::vector<QWidget *> folded;
    };

    int Spacing() const { return spacing() >= 0 ? spacing() : 6; }
    QRect Inside(const QRect &rect) const { return rect.marginsRemoved(contentsMargins()); }
    // A widget's least and wanted widths, asked of the widget itself: a layout item
    // counts a hidden widget as empty, and a folded option is hidden.
    static int Least(const QWidget *widget) {
        return widget->minimumWidth() > 0 ? widget->minimumWidth()
                                          : widget->minimumSizeHint().width();
    }
    static int Hint(const QWidget *widget) {
        return std::max(widget->sizeHint().width(), Least(widget));
    }
    // The width a widget is laid out at: the box and the label at their least, the
    // others at their hint; none wider than a row.
    int Width(const QWidget *widget, int room) const {
        const bool least = widget == box_ || widget == state_;
        return std::clamp(least ? Least(widget) : Hint(widget), 0, std::max(0, room));
    }
    static int RowHeight(const std::vector<QWidget *> &row) {
        int height = 0;
        for (const QWidget *widget : row) height = std::max(height, widget->sizeHint().height());
        return height;
    }
    int Height(const std::vector<std::vector<QWidget *>> &rows) const {
        int height = -Spacing();
        for (const std::vector<QWidget *> &row : rows) height += Spacing() + RowHeight(row);
        return std::max(0, height);
    }
    // The widgets in rows at room's width, each after the one before.
    std::vector<std::vector<QWidget *>> Flow(const std::vector<QWidget *> &widgets,
                                             int room) const {
        std::vector<std::vector<QWidget *>> rows(1);
        int used = 0;
        for (QWidget *widget : widgets) {
            const int width = Width(widget, room);
            if (!rows.back().empty() && used + Spacing() + width > room) {
                rows.emplace_back();
                used = 0;
            }
            used += (rows.back().empty() ? 0 : Spacing()) + width;
            rows.back().push_back(widget);
        }
        return rows;
    }
    // As many offered options as two rows hold, in order; the rest fold.
    Plan Arrange(int room) const {
        std::vector<QWidget *> offered;
        for (std::size_t i = 0; i < options_.size(); ++i)
            if (offered_[i]) offered.push_back(options_[i]);
        for (std::size_t keep = offered.size() + 1; keep-- > 0;) {
            std::vector<QWidget *> widgets{box_};
            widgets.insert(widgets.end(), offered.begin(),
                           offered.begin() + static_cast<std::ptrdiff_t>(keep));
            if (keep < offered.size()) widgets.push_back(more_);
            widgets.push_back(state_);
            Plan plan{Flow(widgets, room),
                      {offered.begin() + static_cast<std::ptrdiff_t>(keep), offered.end()}};
            // With nothing left to fold, the rows are as many as it takes.
            if (plan.rows.size() <= MostRows || keep == 0) return plan;
        }
        return {};
    }

    QWidget *box_;
    std::vector<QWidget *> options_;
    std::vector<bool> offered_;
    QWidget *more_;
    QWidget *state_;
    std::function<void()> arranged_;
    QList<QLayoutItem *> items_;
    int arrangedHeight_ = -1;
    bool arranging_ = false;
};

TFilterBar::TFilterBar(TTableDocument &document, TListView *list, QWidget *parent)
    : QWidget(parent), document_(document), list_(list) {
    setObjectName(QStringLiteral("FilterBar"));
    FilterEdit = new QLineEdit(this);
    FilterEdit->setObjectName(QStringLiteral("FilterEdit"));
    FilterEdit->setPlaceholderText(QStringLiteral("Filter (Ctrl+F)"));
    FilterEdit->setClearButtonEnabled(true);
    FilterEdit->setMaxLength(INT_MAX);
    // Room for the characters beside the frame, the margins and the clear button, which
    // the box's own hint (17 times an x) counts only while it shows: with a text. The
    // characters are measured as a run, which fonts with fractional advances make a
    // pixel or so wider than so many single ones, and the cursor after them.
    FilterEdit->setText(QStringLiteral("x"));
    const QFontMetrics metrics = FilterEdit->fontMetrics();
    const int frame =
        FilterEdit->sizeHint().width() - 17 * metrics.horizontalAdvance(QLatin1Char('x'));
    FilterEdit->setMinimumWidth(
        frame + metrics.horizontalAdvance(QString(BoxCharacters, QLatin1Char('x'))) + 1);
    FilterEdit->clear();
    CaseBox = new QCheckBox(QStringLiteral("Case sensitive"), this);
    CaseBox->setObjectName(QStringLiteral("FilterCaseBox"));
    RegexBox = new QCheckBox(QStringLiteral("Regular expression"), this);
    RegexBox->setObjectName(QStringLiteral("FilterRegexBox"));
    EmptyBox = new QCheckBox(QStringLiteral("empty texts only"), this);
    EmptyBox->setObjectName(QStringLiteral("FilterEmptyBox"));
    ReferenceBox = new QComboBox(this);
    ReferenceBox->setObjectName(QStringLiteral("FilterReferenceBox"));
    ReferenceBox->setAccessibleName(QStringLiteral("Reference"));
    ReferenceBox->addItems({QStringLiteral("any entry"), QStringLiteral("same as reference"),
                            QStringLiteral("differs from reference"),
                            QStringLiteral("missing in reference")});
    FindingsBox = new QComboBox(this);
    FindingsBox->setObjectName(QStringLiteral("FilterFindingsBox"));
    FindingsBox->setAccessibleName(QStringLiteral("Findings"));
    SpellingBox = new QCheckBox(QStringLiteral("spelling errors"), this);
    SpellingBox->setObjectName(QStringLiteral("FilterSpellingBox"));
    OnlyBox = new QCheckBox(this);
    OnlyBox->setObjectName(QStringLiteral("FilterOnlyBox"));
    MoreButton = new QToolButton(this);
    MoreButton->setObjectName(QStringLiteral("FilterMoreButton"));
    MoreButton->setText(QStringLiteral("\u00BB"));
    MoreButton->setToolTip(QStringLiteral("More filter options"));
    MoreButton->setPopupMode(QToolButton::InstantPopup);
    MoreButton->setAutoRaise(true);
    auto *folded = new QMenu(MoreButton);
    folded->setObjectName(QStringLiteral("FilterMoreMenu"));
    MoreButton->setMenu(folded);
    connect(folded, &QMenu::aboutToShow, this, [this, folded] { ShowFolded(folded); });
    auto *state = new TElidedLabel(this);
    StateLabel = state;
    StateLabel->setObjectName(QStringLiteral("FilterStateLabel"));
    StateLabel->setTextFormat(Qt::PlainText);
    // Room for the counts, so that the rows do not change as the state changes; a
    // longer text (an error) is cut, and shows whole as the tooltip.
    state->SetLeastText(QStringLiteral("0000000 of 0000000"));

    // What another pane picked comes first: it is the one option a user must see to undo.
    rows_ = new Rows(this, FilterEdit,
                     {OnlyBox, CaseBox, RegexBox, EmptyBox, ReferenceBox, FindingsBox, SpellingBox},
                     MoreButton, StateLabel, [this] { MarkFolded(); });
    rows_->setContentsMargins(2, 2, 2, 2);
    rows_->setSpacing(6);
    for (QWidget *option :
         {static_cast<QWidget *>(ReferenceBox), static_cast<QWidget *>(FindingsBox),
          static_cast<QWidget *>(SpellingBox), static_cast<QWidget *>(OnlyBox)})
        rows_->SetOffered(option, false);

    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, [this] { RunSlice(); });
    connect(FilterEdit, &QLineEdit::textChanged, this, [this] { Start(); });
    for (QCheckBox *box : {CaseBox, RegexBox, EmptyBox, SpellingBox})
        connect(box, &QCheckBox::toggled, this, [this] { Start(); });
    connect(OnlyBox, &QCheckBox::toggled, this, [this](bool on) {
        if (on) return;
        only_ = nullptr;
        rows_->SetOffered(OnlyBox, false);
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

bool TFilterBar::HasFindingChoices() const {
    return static_cast<bool>(picker_);
}

void TFilterBar::ShowFolded(QMenu *menu) {
    // Built as it opens, from the options' present state; each item sets its option.
    menu->clear();
    for (QWidget *option : rows_->Folded()) {
        if (auto *box = qobject_cast<QCheckBox *>(option)) {
            QAction *item = menu->addAction(box->text());
            item->setCheckable(true);
            item->setChecked(box->isChecked());
            connect(item, &QAction::toggled, box, &QCheckBox::setChecked);
        } else if (auto *choices = qobject_cast<QComboBox *>(option)) {
            QMenu *submenu = menu->addMenu(choices->accessibleName());
            auto *group = new QActionGroup(submenu);
            for (int i = 0; i < choices->count(); ++i) {
                QAction *item = submenu->addAction(choices->itemText(i));
                item->setCheckable(true);
                item->setActionGroup(group);
                item->setChecked(i == choices->currentIndex());
                connect(item, &QAction::triggered, choices,
                        [choices, i] { choices->setCurrentIndex(i); });
            }
        }
    }
}

void TFilterBar::MarkFolded() {
    // A folded option in use shows on its button, so that no filter is at work unseen.
    bool used = false;
    for (QWidget *option : rows_->Folded()) {
        if (auto *box = qobject_cast<QCheckBox *>(option)) used = used || box->isChecked();
        if (auto *choices = qobject_cast<QComboBox *>(option))
            used = used || choices->currentIndex() > 0;
    }
    QFont font = MoreButton->font();
    if (font.bold() != used) {
        font.setBold(used);
        MoreButton->setFont(font);
    }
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
        rows_->SetOffered(OnlyBox, false);
        only_ = nullptr;
        focusFirst_ = false;
    }
    timer_.stop();
    filter_.reset();
    ShowAll();
    StateLabel->clear();
    MarkFolded();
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
    rows_->SetOffered(ReferenceBox, reference != nullptr);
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
    rows_->SetOffered(FindingsBox, static_cast<bool>(picker_));
    lastFilter_.reset();
    lastResult_ = {};
    // The checks starting (a dictionary arriving) change nothing a filter not by
    // findings shows; one by findings runs again and the list keeps its place.
    if (wasUsed || (picker_ && FindingsBox->currentIndex() > 0)) Start(true);
}

void TFilterBar::SetSpellingPicker(std::function<bool(std::uint32_t)> picker) {
    const bool wasUsed = spelling_ && SpellingBox->isChecked();
    spelling_ = std::move(picker);
    rows_->SetOffered(SpellingBox, static_cast<bool>(spelling_));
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
    rows_->SetOffered(OnlyBox, true);
    focusFirst_ = true;
    lastFilter_.reset();
    lastResult_ = {};
    Start();
}

void TFilterBar::Start(bool refresh) {
    // The same filter again while its first result is still coming is that first result.
    refresh_ = refresh && (refresh_ || !IsRunning());
    MarkFolded();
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
    const gui::SliceClock clock(SliceNs);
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
        if (clock.Over()) break;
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
