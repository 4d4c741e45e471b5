/*
 * Edits the translation of one entry at a time beside its original, with the checks' findings and
 * similar translations from the memory. Load() fills the box and keeps in shown_ what the box then
 * holds; text that differs from it counts as typed and is not overwritten by changes made
 * elsewhere. The list's focus is followed by a queued Follow(), which stores typed text through
 * Commit() before it loads the next entry, and goes back when storing is refused. Inserts and
 * deletes in the table renumber entry_ so that typed text stays with its entry. Keys pressed in
 * the box pass through eventFilter() before the box sees them.
 */
#include "app/panes/TranslationPane.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QSyntaxHighlighter>
#include <QTextBrowser>
#include <QTextCursor>
#include <QToolButton>
#include <QToolTip>
#include <QUndoStack>
#include <QVBoxLayout>

#include "app/commands/CheckCommands.h"
#include "app/commands/EntryCommands.h"
#include "app/commands/MemoryCommands.h"
#include "app/commands/SpellCommands.h"
#include "app/commands/WorkCommands.h"
#include "app/document/TableDocument.h"
#include "app/views/EntryList.h"
#include "forms/frmEdit.h"
#include "gui/Convert.h"
#include "gui/MessageBox.h"
#include "translation/Glossary.h"

// The tokens of the original (<PlayerName>, <Var12>) in the colour of links: they are
// to be kept as they are.
class TTokenMarks : public QSyntaxHighlighter {
public:
    TTokenMarks(QTextDocument *document, const TCheckCommands &checks)
        : QSyntaxHighlighter(document), checks_(checks) {}

    // Built from the options at each call, so a changed pattern counts from the next use on. One
    // that does not compile gives way to a plain one that takes <Var12> but not <a b>, as no space
    // may stand inside.
    QRegularExpression Pattern() const {
        QRegularExpression pattern(QString::fromStdString(checks_.Options().tokenPattern));
        return pattern.isValid() ? pattern : QRegularExpression(QStringLiteral("<[^<>\\s]+>"));
    }

    // The glossary's terms of a text, in its UTF-16 units; none without a glossary.
    std::vector<tlk::TermHit> Terms(const QString &text) const {
        // The view handed to FindTerms() borrows the text's buffer without copying it. Its offsets
        // can be used as QString positions, since both count 16-bit units.
        const std::shared_ptr<const tlk::Glossary> &glossary = checks_.Options().glossary;
        if (!glossary) return {};
        return glossary->FindTerms(
            std::u16string_view(reinterpret_cast<const char16_t *>(text.utf16()),
                                static_cast<std::size_t>(text.size())));
    }

protected:
    void highlightBlock(const QString &text) override {
        // Terms of the glossary underlined: hovering one shows how it is translated.
        QTextCharFormat term;
        term.setUnderlineStyle(QTextCharFormat::DotLine);
        term.setUnderlineColor(QColor(0x26, 0x8b, 0x3c));
        for (const tlk::TermHit &hit : Terms(text))
            setFormat(static_cast<int>(hit.offset), static_cast<int>(hit.length), term);
        QTextCharFormat format;
        format.setForeground(QColor(0x1a, 0x5f, 0xb4));
        format.setFontWeight(QFont::DemiBold);
        // The tokens come after the terms, so that their colour is merged into formats that are
        // already set.
        QRegularExpressionMatchIterator tokens = Pattern().globalMatch(text);
        while (tokens.hasNext()) {
            const QRegularExpressionMatch token = tokens.next();
            const int start = static_cast<int>(token.capturedStart());
            // setFormat() replaces the whole format of a character. Merging one character at a
            // time keeps the dotted underline where a glossary term lies in a token.
            for (int i = 0; i < token.capturedLength(); ++i) {
                QTextCharFormat marked = this->format(start + i);
                marked.merge(format);
                setFormat(start + i, 1, marked);
            }
        }
    }

private:
    const TCheckCommands &checks_;
};

namespace {
bool IsEnter(const QKeyEvent *key) {
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}
// True for Ctrl alone: Ctrl+Shift does not count. The keypad flag is left out of it, as keypad
// keys, and on some platforms the arrows, carry it.
bool Ctrl(const QKeyEvent *key) {
    return (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
}
}  // namespace

TTranslationPane::TTranslationPane(TTableDocument &document, TCheckCommands &checks,
                                   TEntryCommands &entries, TWorkCommands &work, TListView *list,
                                   QWidget *parent)
    : QWidget(parent),
      document_(document),
      checks_(checks),
      entries_(entries),
      work_(work),
      list_(list),
      matches_(this) {
    setObjectName(QStringLiteral("TranslationPane1"));
    Title = new QLabel(this);
    Title->setObjectName(QStringLiteral("TranslationTitle"));
    Title->setTextFormat(Qt::PlainText);

    ReferenceBox = new QPlainTextEdit(this);
    ReferenceBox->setObjectName(QStringLiteral("TranslationReference"));
    ReferenceBox->setReadOnly(true);
    ReferenceBox->setAccessibleName(QStringLiteral("Original"));
    // Read only: the keyboard stays in the text below or the list.
    ReferenceBox->setFocusPolicy(Qt::ClickFocus);
    marks_ = new TTokenMarks(ReferenceBox->document(), checks_);
    referenceViewport_ = ReferenceBox->viewport();
    referenceViewport_->installEventFilter(this);
    // A glossary chosen or read again: its terms marked anew.
    connect(&checks_, &TCheckCommands::findingsChanged, marks_, [this] {
        // The signal may come with the same glossary as before; the original is marked again when
        // the glossary object is another one.
        const auto *glossary = checks_.Options().glossary.get();
        if (glossary != shownGlossary_) {
            shownGlossary_ = glossary;
            marks_->rehighlight();
        }
    });

    TextBox = new QPlainTextEdit(this);
    TextBox->setObjectName(QStringLiteral("TranslationText"));
    TextBox->setAccessibleName(QStringLiteral("Translation"));
    TextBox->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Tab moves the focus on instead of typing a tab, and the FocusOut that follows stores the
    // text.
    TextBox->setTabChangesFocus(true);
    TextBox->installEventFilter(this);

    FindingsList = new QListWidget(this);
    FindingsList->setObjectName(QStringLiteral("TranslationFindings"));
    FindingsList->setFocusPolicy(Qt::NoFocus);
    FindingsList->setWordWrap(true);
    MatchesBox = new QTextBrowser(this);
    MatchesBox->setObjectName(QStringLiteral("TranslationMatches"));
    MatchesBox->setFocusPolicy(Qt::NoFocus);
    // The links are not pages to open: their fragment is the number of a match, counted from 0,
    // which anchorClicked hands to UseMatch().
    MatchesBox->setOpenLinks(false);
    MatchesBox->setPlaceholderText(QStringLiteral("No similar original in the memory"));
    MatchesBox->setVisible(false);
    connect(MatchesBox, &QTextBrowser::anchorClicked, this,
            [this](const QUrl &url) { UseMatch(url.fragment().toInt()); });

    DoneButton = new QPushButton(QStringLiteral("Done and next"), this);
    DoneButton->setObjectName(QStringLiteral("TranslationDone"));
    DoneButton->setToolTip(
        QStringLiteral("Store the text and go to the next entry that needs "
                       "work (Ctrl+Enter)"));
    // A button that took the focus would cause a FocusOut in the box, storing the text before the
    // click is handled.
    DoneButton->setFocusPolicy(Qt::NoFocus);
    CopyButton = new QPushButton(QStringLiteral("Copy the original"), this);
    CopyButton->setObjectName(QStringLiteral("TranslationCopy"));
    CopyButton->setToolTip(QStringLiteral("Put the original's text in the box (Ctrl+B)"));
    CopyButton->setFocusPolicy(Qt::NoFocus);
    TokenButton = new QToolButton(this);
    TokenButton->setObjectName(QStringLiteral("TranslationToken"));
    TokenButton->setText(QStringLiteral("Insert token"));
    TokenButton->setToolTip(
        QStringLiteral("Insert a token of the original at the cursor (Ctrl+T)"));
    TokenButton->setPopupMode(QToolButton::InstantPopup);
    TokenButton->setFocusPolicy(Qt::NoFocus);
    auto *tokens = new QMenu(TokenButton);
    tokens->setObjectName(QStringLiteral("TranslationTokenMenu"));
    TokenButton->setMenu(tokens);
    // Filled each time it opens, because the tokens depend on the entry shown at that moment.
    connect(tokens, &QMenu::aboutToShow, this, [this, tokens] {
        tokens->clear();
        for (const QString &token : OriginalTokens())
            tokens->addAction(token, this, [this, token] { InsertToken(token); });
        if (tokens->isEmpty()) tokens->addAction(QStringLiteral("(no tokens)"))->setEnabled(false);
    });
    connect(DoneButton, &QPushButton::clicked, this, [this] { DoneAndNext(); });
    connect(CopyButton, &QPushButton::clicked, this, [this] { CopyOriginal(); });

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(Title, 1);
    buttons->addWidget(TokenButton);
    buttons->addWidget(CopyButton);
    buttons->addWidget(DoneButton);

    // The original above the translation, the findings beside both.
    auto *texts = new QSplitter(Qt::Vertical, this);
    texts->setChildrenCollapsible(false);
    texts->addWidget(ReferenceBox);
    texts->addWidget(TextBox);
    auto *sides = new QSplitter(Qt::Horizontal, this);
    sides->setObjectName(QStringLiteral("TranslationSplitter"));
    sides->setChildrenCollapsible(false);
    sides->addWidget(texts);
    auto *beside = new QSplitter(Qt::Vertical, this);
    beside->setChildrenCollapsible(false);
    beside->addWidget(FindingsList);
    beside->addWidget(MatchesBox);
    sides->addWidget(beside);
    sides->setStretchFactor(0, 3);
    sides->setStretchFactor(1, 1);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(4, 2, 4, 4);
    column->addLayout(buttons);
    column->addWidget(sides, 1);

    // While Load() sets the text, loading_ holds this back; Load() asks for the findings itself
    // when all is in place.
    connect(TextBox, &QPlainTextEdit::textChanged, this, [this] {
        if (!loading_) ShowFindings();
    });
    // The list's focus is followed once the change that moved it is over: during an
    // insert or a delete, the entry shown may not have its new index yet.
    const auto follow = [this] { FollowLater(); };
    // Connected to the selection model the list has now: the list needs its model before this pane
    // is made, as setting another model brings another selection model.
    connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this, follow);
    QAbstractItemModel *model = list_->model();
    connect(model, &QAbstractItemModel::modelReset, this, follow);
    connect(model, &QAbstractItemModel::rowsInserted, this, follow);
    connect(model, &QAbstractItemModel::rowsRemoved, this, follow);
    connect(&document_, &TTableDocument::changed, this, [this](const TTableChange &change) {
        if (entry_ < 0) return;
        // Inserting, removing and replacing change which index the entry has, or whether it is
        // there at all, so they are handled apart from a change of contents.
        if (change.kind != TTableChange::Changed) {
            EntriesMoved(change);
            return;
        }
        for (const TLKRange &run : change.rows) {
            const auto entry = static_cast<std::uint32_t>(entry_);
            if (entry < run.First || entry > run.Last) continue;
            // Changed elsewhere (Replace, Undo): shown at once unless the translator is
            // typing, whose text stays until stored or put back.
            if (!HasTypedText()) Load(entry_);
            return;
        }
    });
    // With the table closed there is nothing to store into, so the box is cleared even if text was
    // typed.
    connect(&document_, &TTableDocument::openChanged, this, [this](bool open) {
        if (!open) Load(-1);
    });
    // The same bytes may read as other characters now; typed text is left alone.
    connect(&document_, &TTableDocument::codePageChanged, this, [this] {
        if (!HasTypedText()) Load(entry_);
    });
    connect(&checks_, &TCheckCommands::findingsChanged, this, [this] { ShowFindings(); });
    // A lookup takes up to tens of milliseconds on a large memory: the texts come first.
    // The window's paint is a posted event, which the loop delivers before it runs timers.
    matches_.setSingleShot(true);
    matches_.setInterval(0);
    connect(&matches_, &QTimer::timeout, this, [this] { ShowMatches(); });
    // Starts in the state without an entry: boxes empty, buttons disabled.
    Load(-1);
}

TTranslationPane::~TTranslationPane() = default;

// With typed text in the box, the new source of originals is first used at the next Load().
void TTranslationPane::SetReference(std::function<QString(std::uint32_t)> reference) {
    reference_ = std::move(reference);
    if (!HasTypedText()) Load(entry_);
}

// Needs a memory that is not null, and is meant for one call, as another would connect the signal
// once more.
void TTranslationPane::SetMemory(TMemoryCommands *memory) {
    memory_ = memory;
    MatchesBox->setVisible(true);
    connect(memory, &TMemoryCommands::memoryChanged, this, [this] { ShowMatchesLater(); });
}

// The old matches go at once, so that those of the previous entry cannot be put into this one.
// Starting a timer that is running restarts it, so several calls in a row end in one lookup.
void TTranslationPane::ShowMatchesLater() {
    matchTranslations_.clear();
    MatchesBox->clear();
    if (memory_ == nullptr) return;
    matches_.start();
}

void TTranslationPane::ShowMatches() {
    // UseMatch() may call this ahead of the timer, which would then do the same lookup again.
    matches_.stop();
    matchTranslations_.clear();
    MatchesBox->clear();
    if (memory_ == nullptr || entry_ < 0) return;
    if (memory_->IsBuilding()) {
        MatchesBox->setPlaceholderText(QStringLiteral("The translation memory is being built..."));
        return;
    }
    MatchesBox->setPlaceholderText(QStringLiteral("No similar original in the memory"));
    const std::vector<tlk::memory::Match> matches =
        memory_->Lookup(static_cast<std::uint32_t>(entry_));
    QString html;
    for (std::size_t n = 0; n < matches.size(); ++n) {
        const tlk::memory::Match &match = matches[n];
        // The source with what differs from the original marked, span by span.
        QString source;
        // The byte offset up to which the source has been written out. For "red dragon" with one
        // span 4–10, plain(4) writes "red ", the span writes "dragon" marked, and the last
        // plain(10) adds nothing.
        std::uint32_t at = 0;
        const auto plain = [&](std::uint32_t end) {
            source += QString::fromUtf8(match.source.data() + at, end - at).toHtmlEscaped();
            at = end;
        };
        for (const tlk::memory::DiffSpan &span : match.differences) {
            // Spans are expected in order, without overlap and within the source; one that is not
            // is skipped, so that no text is written twice or read past the end.
            if (span.begin < at || span.end > match.source.size()) continue;
            plain(span.begin);
            const QString marked =
                QString::fromUtf8(match.source.data() + at, span.end - at).toHtmlEscaped();
            // A Missing span may be empty in the source, and then the zero-width space gives the
            // background something to stand behind.
            source +=
                span.kind == tlk::memory::DiffSpan::Kind::Missing
                    ? QStringLiteral("<span style='background:#f6c6c6'>&#8203;%1</span>")
                          .arg(marked)
                    : QStringLiteral("<span style='background:#fbe3a1'>%1</span>").arg(marked);
            at = span.end;
        }
        plain(static_cast<std::uint32_t>(match.source.size()));
        const QString translation = QString::fromStdString(match.translation);
        // Added in the order of the paragraphs, because the link and the Ctrl+digit keys both pick
        // a translation by its index here.
        matchTranslations_ << translation;
        QString from;
        if (match.origin.kind == tlk::memory::Origin::Kind::OpenPair)
            from = QStringLiteral("entry %1").arg(match.origin.entry);
        else if (match.origin.entry != tlk::memory::NoEntry)
            from = QStringLiteral("%1, entry %2")
                       .arg(QString::fromStdString(match.origin.name))
                       .arg(match.origin.entry);
        else
            from = QString::fromStdString(match.origin.name);
        // The first match has the link #0 and the key Ctrl+1. The three texts go in with a single
        // arg() call: put in one after another, a text containing something like %5 would itself
        // be filled in by the next. They are escaped already, so their own < and & show as typed.
        html += QStringLiteral(
                    "<p><a href='#%1'><b>Ctrl+%2</b></a> <b>%3%</b> %4<br>%5 "
                    "<small style='color:gray'>(%6)</small></p>")
                    .arg(n)
                    .arg(n + 1)
                    .arg(match.similarity)
                    .arg(source, translation.toHtmlEscaped(), from.toHtmlEscaped());
    }
    MatchesBox->setHtml(html);
}

void TTranslationPane::UseMatch(int n) {
    // Asked for before the lookup came round: it is made now.
    if (matches_.isActive()) ShowMatches();
    // Covers Ctrl+4 with three matches, and a memory still being built, when the list is empty.
    if (entry_ < 0 || n < 0 || n >= matchTranslations_.size()) return;
    QTextCursor cursor(TextBox->document());
    cursor.select(QTextCursor::Document);
    // An edit through the cursor and not setPlainText(), which would throw away the box's undo
    // history: Ctrl+Z brings back what was there.
    cursor.insertText(matchTranslations_[n]);
    TextBox->setTextCursor(cursor);
    TextBox->setFocus();
}

void TTranslationPane::SetSpelling(TSpellCommands *spelling) {
    // The entry is given as a function, because it changes while the box stays attached; without
    // an entry the answer is 0.
    spelling->Attach(TextBox, [this] { return entry_ < 0 ? 0u : std::uint32_t(entry_); });
}

QString TTranslationPane::BoxText() const {
    // The document's own characters: toPlainText would make no-break spaces plain ones.
    QString text = TextBox->document()->toRawText();
    // The raw text has U+2029 between paragraphs and U+2028 for line breaks within one; both
    // become a plain line feed.
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

// Compares texts instead of keeping a flag, so typing a letter and deleting it again leaves
// nothing to store.
bool TTranslationPane::HasTypedText() const {
    return entry_ >= 0 && BoxText() != shown_;
}

// One change of the list can send several signals; the flag makes a single Follow() of them.
void TTranslationPane::FollowLater() {
    if (followPending_) return;
    followPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before Follow(), so that a move of the focus during it can queue another.
            followPending_ = false;
            Follow();
        },
        Qt::QueuedConnection);
}

void TTranslationPane::EntriesMoved(const TTableChange &change) {
    // The entry keeps its typed text under its new index; one deleted, or a table
    // replaced whole, leaves the pane to the list's focus.
    std::int64_t at = entry_;
    bool gone = change.kind == TTableChange::Replaced;
    for (const TLKRange &run : change.rows) {
        const std::int64_t length = std::int64_t{run.Last} - run.First + 1;
        if (change.kind == TTableChange::Inserted) {
            // The runs are read as ascending indices after the insert, so the moving index is
            // compared. Entry 5 with runs 2–3 and 6–6 inserted goes to 7 by the first and, as 6 <=
            // 7, to 8 by the second.
            if (run.First <= at) at += length;
        } else if (change.kind == TTableChange::Removed) {
            // Removed runs are indices from before the removal, so they are compared with the old
            // entry_ and not with at. Entry 5 becomes 3 when 1–2 go, and is gone when a run
            // contains 5.
            if (run.Last < static_cast<std::uint32_t>(entry_))
                at -= length;
            else if (run.First <= static_cast<std::uint32_t>(entry_))
                gone = true;
        }
    }
    if (gone || at < 0 || at >= document_.Count()) {
        // Without an entry HasTypedText() is false, so the Follow() to come loads the focused
        // entry and does not store the old text under an index that now belongs to another.
        entry_ = -1;
        FollowLater();
        return;
    }
    entry_ = static_cast<int>(at);
    if (!HasTypedText()) Load(entry_);
    // For typed text, which is not loaded again, this is where the title gets the new number.
    Title->setText(QStringLiteral("Entry %1").arg(entry_));
}

void TTranslationPane::Follow() {
    // A hidden pane takes no entry; showEvent() catches up. While Commit() is storing, a move
    // caused by that must not change the entry under it.
    if (!isVisible() || committing_) return;
    const int focused = list_->FocusedEntry();
    if (focused == entry_) return;
    // Stored before Load() overwrites the box. If the text is refused, the pane keeps both the
    // entry and the text.
    if (HasTypedText()) {
        if (!Commit()) {
            BackToEntry();
            return;
        }
    }
    Load(focused);
}

void TTranslationPane::BackToEntry() {
    // Refused: the list goes back to the entry whose text is still to be mended, once
    // the change of row that brought us here is over.
    const int entry = entry_;
    QMetaObject::invokeMethod(
        this,
        [this, entry] {
            // By the time the queued call runs, the pane may have gone to another entry, and then
            // the list is left where it is.
            if (entry != entry_) return;
            const int row = list_->Model()->RowOf(static_cast<std::uint32_t>(entry));
            // An entry a filter hides has no row to go to; the box gets the focus all the same.
            if (row >= 0) entries_.ShowRow(row, false);
            TextBox->setFocus();
        },
        Qt::QueuedConnection);
}

// Puts the table's text in the box without asking about typed text: callers that want to keep it
// check HasTypedText() or Commit() first. An index out of range, or a closed table, means no
// entry.
void TTranslationPane::Load(int entry) {
    // Keeps the box's textChanged from running the checks halfway through. The rollback restores
    // the old value on the early return too.
    const QScopedValueRollback<bool> loading(loading_, true);
    entry_ =
        document_.IsOpen() && entry >= 0 && static_cast<std::uint32_t>(entry) < document_.Count()
            ? entry
            : -1;
    const bool shown = entry_ >= 0 && isVisible();
    // A hidden pane holds no entry, so that showEvent() finds the focused one to be different and
    // loads it.
    if (!shown) entry_ = -1;
    TextBox->setEnabled(shown);
    DoneButton->setEnabled(shown);
    CopyButton->setEnabled(shown && reference_);
    TokenButton->setEnabled(shown && reference_);
    ReferenceBox->setVisible(static_cast<bool>(reference_));
    if (!shown) {
        Title->setText(document_.IsOpen() ? QStringLiteral("No entry in focus") : QString());
        TextBox->clear();
        // Emptied along with the box: the two must agree whenever nothing has been typed.
        shown_.clear();
        ReferenceBox->clear();
        FindingsList->clear();
        ShowMatchesLater();
        return;
    }
    const auto i = static_cast<std::uint32_t>(entry_);
    Title->setText(QStringLiteral("Entry %1").arg(entry_));
    // Set as a new document, so that the box's own undo starts here. What the box
    // shows is what typing is told from: a character it keeps otherwise is no change.
    TextBox->setPlainText(document_.ToText(document_.Table().TextView(i)));
    shown_ = BoxText();
    TextBox->moveCursor(QTextCursor::End);
    if (reference_) {
        const QString original = reference_(i);
        // The reference tells the two cases apart by a null string for an entry it does not have
        // and an empty one for an entry without text.
        ReferenceBox->setPlaceholderText(original.isNull()
                                             ? QStringLiteral("(not in the reference)")
                                             : QStringLiteral("(empty in the reference)"));
        ReferenceBox->setPlainText(original);
    }
    ShowFindings();
    ShowMatchesLater();
}

// Checks what is in the box, stored or not, converted the same way as in Commit(), so the findings
// are those the text would have once stored.
void TTranslationPane::ShowFindings() {
    FindingsList->clear();
    if (entry_ < 0) return;
    const auto i = static_cast<std::uint32_t>(entry_);
    QByteArray text;
    if (!document_.FromText(gui::ReplaceCrLf(BoxText()), &text)) {
        FindingsList->addItem(
            QStringLiteral("A character of the text cannot be stored in this talk table."));
        return;
    }
    const std::optional<QStringList> findings =
        checks_.FindingsFor(i, text, QByteArray(document_.Table().GetMisc(i)));
    // Without a result the list just stays empty.
    if (findings) FindingsList->addItems(*findings);
}

// True means the pane may move on: the text was stored, or there was none to store. False means a
// character does not fit the table; the box and shown_ are then unchanged, so the text still
// counts as typed. With tell false this happens without a message.
bool TTranslationPane::Commit(bool tell) {
    if (!HasTypedText() || committing_) return true;
    const QScopedValueRollback<bool> committing(committing_, true);
    const QString typed = gui::ReplaceCrLf(BoxText());
    QByteArray bytes;
    char32_t unmapped = 0;
    if (!document_.FromText(typed, &bytes, &unmapped)) {
        if (!tell) return false;
        gui::ShowMessage(gui::ErrorBox(UnstorableCharacterText(unmapped)));
        return false;
    }
    const auto i = static_cast<std::uint32_t>(entry_);
    // Until shown_ is set below, the text still counts as typed, so a change signal arriving
    // during this call does not reload the box.
    document_.EditText(i, bytes);
    // What is stored now, as the table reads it back.
    const QString stored = document_.ToText(document_.Table().TextView(i));
    // Setting the text drops the box's undo history and moves its cursor, so it is done just when
    // the table reads back something else.
    if (BoxText() != stored) {
        const QScopedValueRollback<bool> loading(loading_, true);
        TextBox->setPlainText(stored);
    }
    // Read from the box and not taken from stored, since the box may hold a character in another
    // form; otherwise the text would at once count as typed again.
    shown_ = BoxText();
    return true;
}

void TTranslationPane::Revert() {
    if (entry_ < 0) return;
    const int entry = entry_;
    // Reads the table again without storing first, which is what drops the typed text.
    Load(entry);
}

void TTranslationPane::DoneAndNext() {
    if (entry_ < 0) return;
    const int entry = entry_;
    // The text and what it was translated from are stored as one step, undone as one.
    const bool typed = HasTypedText();
    // Opened just for typed text, as confirming an entry as it stands would otherwise put an empty
    // step on the undo stack.
    if (typed) document_.UndoStack()->beginMacro(QStringLiteral("Edit entry %1").arg(entry));
    const bool stored = Commit();
    // Sent before endMacro(), so that what a receiver pushes on the same stack joins the step. An
    // entry left as it was is confirmed too.
    if (stored) Q_EMIT confirmed(static_cast<std::uint32_t>(entry));
    if (typed) document_.UndoStack()->endMacro();
    if (!stored || !work_.Go(1, false)) return;
    // The list has moved already. Following at once, and not through the queued call, has the new
    // entry in the box before it gets the focus.
    Follow();
    TextBox->setFocus();
}

// Counts rows of the list, not entries, so what a filter hides is passed over. At the first or
// last row the pane stays, but the text has been stored by then.
void TTranslationPane::Step(int step) {
    if (entry_ < 0 || !Commit()) return;
    const int row = list_->FocusedIndex() + step;
    if (row < 0 || row >= list_->ItemCount()) return;
    entries_.ShowRow(row, false);
    Follow();
    TextBox->setFocus();
}

void TTranslationPane::CopyOriginal() {
    if (entry_ < 0 || !reference_) return;
    const QString original = reference_(static_cast<std::uint32_t>(entry_));
    // One edit of the box, undone by one Ctrl+Z.
    QTextCursor cursor(TextBox->document());
    cursor.select(QTextCursor::Document);
    // Replaces the selected text, here all of it, within the same undo step.
    cursor.insertText(original);
    TextBox->setTextCursor(cursor);
    TextBox->setFocus();
}

// Uses the highlighter's pattern, so the menu offers just what is coloured in the original, each
// token once in order of appearance: "<A> <B> <A>" gives <A> and <B>.
QStringList TTranslationPane::OriginalTokens() const {
    QStringList tokens;
    if (entry_ < 0 || !reference_) return tokens;
    QRegularExpressionMatchIterator found =
        marks_->Pattern().globalMatch(reference_(static_cast<std::uint32_t>(entry_)));
    while (found.hasNext()) {
        const QString token = found.next().captured();
        if (!tokens.contains(token)) tokens << token;
    }
    return tokens;
}

void TTranslationPane::InsertToken(const QString &token) {
    if (entry_ < 0) return;
    // Goes in at the cursor and replaces a selection if there is one. Glossary forms are put in
    // this way as well.
    TextBox->insertPlainText(token);
    TextBox->setFocus();
}

QStringList TTranslationPane::TermTranslations() const {
    QStringList forms;
    const std::shared_ptr<const tlk::Glossary> &glossary = checks_.Options().glossary;
    if (!glossary || entry_ < 0) return forms;
    // hit.term is an index into Terms() of the glossary that was searched, so both must come from
    // the same one; the marks read it from the same options.
    for (const tlk::TermHit &hit : marks_->Terms(ReferenceBox->toPlainText())) {
        for (const std::string &translation : glossary->Terms()[hit.term].translations) {
            QString form = QString::fromStdString(translation);
            // "drak*" is offered as "drak"; a lone "*" leaves nothing and is passed over.
            if (form.endsWith(QLatin1Char('*'))) form.chop(1);  // the stem, to be inflected
            if (!form.isEmpty() && !forms.contains(form)) forms << form;
        }
    }
    return forms;
}

bool TTranslationPane::eventFilter(QObject *watched, QEvent *event) {
    // Asked of no widget: the last events come while the pane is torn down.
    if (watched == referenceViewport_ && event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        // The position counts characters of the document, with one for each paragraph break, and
        // so can be compared with offsets into toPlainText().
        const int at = ReferenceBox->cursorForPosition(help->pos()).position();
        const std::shared_ptr<const tlk::Glossary> &glossary = checks_.Options().glossary;
        QString tip;
        if (glossary) {
            for (const tlk::TermHit &hit : marks_->Terms(ReferenceBox->toPlainText())) {
                // The end is included, because a cursor position lies between characters: over the
                // right half of a term's last letter it is already offset + length. A term at 4
                // with length 6 answers for 4 to 10.
                if (at < static_cast<int>(hit.offset) ||
                    at > static_cast<int>(hit.offset + hit.length))
                    continue;
                const tlk::GlossaryTerm &term = glossary->Terms()[hit.term];
                QStringList translations;
                for (const std::string &t : term.translations)
                    translations << QString::fromStdString(t);
                tip = QStringLiteral("%1: %2").arg(QString::fromStdString(term.term),
                                                   translations.join(QStringLiteral(", ")));
                if (!term.forbidden.empty()) {
                    QStringList forbidden;
                    for (const std::string &f : term.forbidden)
                        forbidden << QString::fromStdString(f);
                    tip += QStringLiteral("\nnot: %1").arg(forbidden.join(QStringLiteral(", ")));
                }
                if (!term.note.empty())
                    tip += QStringLiteral("\n%1").arg(QString::fromStdString(term.note));
                // The first term found under the mouse is the one shown.
                break;
            }
        }
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, ReferenceBox->viewport());
        return true;
    }
    if (watched != TextBox) return QWidget::eventFilter(watched, event);
    // Qt asks this before it runs a shortcut of the window. Accepting the event makes the key
    // arrive as an ordinary KeyPress, handled further down or by the box.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        const int code = key->key();
        // The text's own keys: the window's Clear, Delete, Insert, Edit and Add entry and
        // Close (Ctrl+C) are for the list.
        const bool textKey =
            code == Qt::Key_Backspace || code == Qt::Key_Delete || code == Qt::Key_Insert ||
            IsEnter(key) || code == Qt::Key_Escape ||
            (Ctrl(key) && (code == Qt::Key_C || code == Qt::Key_Up || code == Qt::Key_Down ||
                           code == Qt::Key_B || code == Qt::Key_T));
        if (textKey) {
            key->accept();
            return true;
        }
        // Ctrl+Z undoes typing while there is typing to undo, and the table's last step
        // otherwise; Ctrl+Y likewise.
        if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) {
            const bool own = HasTypedText() && (key->matches(QKeySequence::Undo)
                                                    ? TextBox->document()->isUndoAvailable()
                                                    : TextBox->document()->isRedoAvailable());
            // Ignored explicitly and kept from the box, which would otherwise claim undo and redo
            // for itself; the window's shortcut then gets the key.
            if (own)
                key->accept();
            else
                key->ignore();
            return true;
        }
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const int code = key->key();
        // Ctrl() wants Ctrl alone, so Ctrl+Shift+Enter falls through to the line break below.
        if (IsEnter(key) && Ctrl(key)) {
            DoneAndNext();
            return true;
        }
        if (IsEnter(key) && (key->modifiers() & Qt::ShiftModifier)) {
            // A line break, not the line separator a text box puts for Shift+Enter.
            TextBox->insertPlainText(QStringLiteral("\n"));
            return true;
        }
        if (Ctrl(key) && (code == Qt::Key_Up || code == Qt::Key_Down)) {
            Step(code == Qt::Key_Up ? -1 : 1);
            return true;
        }
        if (code == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            Revert();
            return true;
        }
        // Ctrl+1 is index 0, the same number the link of the first match carries.
        if (Ctrl(key) && code >= Qt::Key_1 && code <= Qt::Key_9) {
            UseMatch(code - Qt::Key_1);
            return true;
        }
        if (Ctrl(key) && code == Qt::Key_G) {
            // The glossary's translations of the original's terms, one to put in.
            QMenu menu(TextBox);
            for (const QString &form : TermTranslations())
                menu.addAction(form, this, [this, form] { InsertToken(form); });
            if (menu.isEmpty())
                menu.addAction(QStringLiteral("(no glossary term)"))->setEnabled(false);
            // Opens below the text cursor and waits for the choice. The box loses the focus to a
            // popup meanwhile, which does not store the text.
            menu.exec(TextBox->viewport()->mapToGlobal(TextBox->cursorRect().bottomLeft()));
            return true;
        }
        if (Ctrl(key) && code == Qt::Key_B) {
            CopyOriginal();
            return true;
        }
        if (Ctrl(key) && code == Qt::Key_T) {
            // Opening the button's own menu sends aboutToShow, which fills it with the entry's
            // tokens.
            TokenButton->menu()->popup(
                TextBox->viewport()->mapToGlobal(TextBox->cursorRect().bottomLeft()));
            return true;
        }
        return false;
    }
    if (event->type() == QEvent::FocusOut) {
        // Leaving the text for another control stores it; a menu or a box opening over
        // the window does not.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // A character the page cannot hold is said when the translator moves on; the
        // text stays meanwhile.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) Commit(false);
    }
    // The box still handles the event itself, such as hiding its cursor when the focus goes.
    return QWidget::eventFilter(watched, event);
}

QSize TTranslationPane::sizeHint() const {
    // Three lines of the original and three of the text: the list above keeps most of
    // the window.
    const int line = TextBox->fontMetrics().lineSpacing();
    // With lines of 16 pixels and a frame of 1 a box takes 3 * 16 + 2 * (1 + 4) = 58.
    const int box = 3 * line + 2 * (TextBox->frameWidth() + 4);
    return {QWidget::sizeHint().width(), Title->sizeHint().height() + 2 * box + 12};
}

void TTranslationPane::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Load() takes no entry while the pane is hidden, so whatever the list moved to in the
    // meantime is picked up here.
    Follow();
}

// entry_ and typed text stay as they are, so a later showEvent() can go on from them.
void TTranslationPane::hideEvent(QHideEvent *event) {
    // Hidden with the window as it goes too: nothing is stored from here (the menu item
    // that hides the pane stores the text first).
    QWidget::hideEvent(event);
}
