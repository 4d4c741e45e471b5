/*
 * Keeps one spelling dictionary in use for the open table, and offers another when the texts do
 * not fit it. Use drops the old dictionary and loads the next on a worker thread, Loaded installs
 * it, Detect samples the texts and guesses their language on another worker, and Evaluate either
 * switches, shows the language bar or hides it. Results come back on this object's thread, where
 * language_ and generation_ tell whether they still apply. An empty language_ means no spelling,
 * and chosen_ separates the user's choice from a mere suggestion, which Evaluate may replace. The
 * highlighter and context menu put on editors by Attach query the same dictionary.
 */
#include "app/commands/SpellCommands.h"

#include <QAction>
#include <QActionGroup>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QThread>

#include "app/commands/ReferenceCommands.h"
#include "app/document/TableDocument.h"
#include "app/services/Settings.h"
#include "app/views/FilterBar.h"
#include "gui/Dispose.h"
#include "gui/MessageBox.h"

namespace {

// "ru_RU — Russian (Russia)": the code as the dictionary's files are named, and the
// language for those who do not read codes. A name that is no locale stays bare.
QString LanguageCaption(const QString &code) {
    // QLocale falls back to the C locale for a name it does not recognise, which is how such a
    // name is told apart here.
    const QLocale locale(code);
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage) return code;
    QString name = QLocale::languageToString(locale.language());
    // QLocale fills in a likely territory even for a bare language code, so the underscore is
    // required too: "ru" gives "ru — Russian", without a country the file name never mentioned.
    if (locale.territory() != QLocale::AnyTerritory && code.contains(QLatin1Char('_')))
        name += QStringLiteral(" (%1)").arg(QLocale::territoryToString(locale.territory()));
    return QStringLiteral("%1 \u2014 %2").arg(code, name);
}

// The view borrows the string's buffer without copying, so it is valid only while the QString
// lives and stays unmodified.
std::u16string_view View(const QString &text) {
    return {reinterpret_cast<const char16_t *>(text.utf16()),
            static_cast<std::size_t>(text.size())};
}

// Unknown words drawn with the spell-check underline, block by block.
class SpellHighlighter : public QSyntaxHighlighter {
public:
    SpellHighlighter(QTextDocument *text, TSpellCommands &spell,
                     std::function<std::uint32_t()> entry)
        : QSyntaxHighlighter(text), spell_(spell), entry_(std::move(entry)) {
        format_.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
        format_.setUnderlineColor(Qt::red);
    }

protected:
    // The offsets are relative to the block, which is what setFormat expects. Qt clears a block's
    // formats before calling this, so returning early without a dictionary also removes old
    // underlines.
    void highlightBlock(const QString &block) override {
        if (!spell_.IsReady()) return;
        for (const tlk::SpellingError &error : spell_.Check(block, entry_()))
            setFormat(static_cast<int>(error.offset), static_cast<int>(error.length), format_);
    }

private:
    TSpellCommands &spell_;
    std::function<std::uint32_t()> entry_;
    QTextCharFormat format_;
};

// The right-click menu of an entry text: suggestions for the unknown word under the
// mouse (or, from the keyboard's Menu key, at the text cursor), Add to dictionary and
// Ignore, above the usual editing commands.
class SpellMenu : public QObject {
public:
    SpellMenu(QPlainTextEdit *editor, TSpellCommands &spell, std::function<std::uint32_t()> entry)
        : QObject(editor),
          editor_(editor),
          viewport_(editor->viewport()),
          spell_(spell),
          entry_(std::move(entry)) {
        // A click reaches the viewport, the Menu key the editor itself.
        editor->installEventFilter(this);
        viewport_->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        // The type first: the viewport's last events come while the editor is torn down,
        // when it must not be called.
        if (event->type() != QEvent::ContextMenu || (watched != editor_ && watched != viewport_) ||
            !spell_.IsReady())
            return false;
        const auto *click = static_cast<QContextMenuEvent *>(event);
        // Where the menu is about, in the viewport's coordinates.
        QPoint at = click->pos();
        // The Menu key's event carries editor coordinates, while cursorForPosition and the
        // standard menu are given viewport ones.
        if (watched == editor_) at = viewport_->mapFrom(editor_, at);
        const QTextCursor cursor = click->reason() == QContextMenuEvent::Mouse
                                       ? editor_->cursorForPosition(at)
                                       : editor_->textCursor();
        const QTextBlock block = cursor.block();
        const int column = cursor.position() - block.position();
        std::unique_ptr<QMenu> menu(editor_->createStandardContextMenu(at));
        QAction *first = menu->actions().value(0);
        for (const tlk::SpellingError &error : spell_.Check(block.text(), entry_())) {
            const int start = static_cast<int>(error.offset);
            const int end = start + static_cast<int>(error.length);
            // Both ends count as inside the word, so a cursor just behind it still matches: a word
            // at offset 4 with length 5 is hit by columns 4 to 9.
            if (column < start || column > end) continue;
            const QString word = QString::fromStdString(error.word);
            QList<QAction *> added;
            for (const QString &suggestion : spell_.Suggest(word)) {
                QAction *use = new QAction(suggestion, menu.get());
                // The word is located by its block and offsets, not by the editor's cursor, so the
                // user's own selection plays no part. Inserting over the selected range replaces
                // the word in one edit.
                connect(use, &QAction::triggered, this, [this, block, start, end, suggestion] {
                    QTextCursor replace(block);
                    replace.setPosition(block.position() + start);
                    replace.setPosition(block.position() + end, QTextCursor::KeepAnchor);
                    replace.insertText(suggestion);
                });
                added << use;
            }
            if (added.isEmpty())
                added << new QAction(QStringLiteral("(no suggestions)"), menu.get());
            added.front()->setObjectName(QStringLiteral("FirstSuggestion"));
            auto *add = new QAction(QStringLiteral("Add to dictionary"), menu.get());
            add->setObjectName(QStringLiteral("AddToDictionary"));
            connect(add, &QAction::triggered, this, [this, word] { spell_.AddWord(word); });
            auto *ignore = new QAction(QStringLiteral("Ignore"), menu.get());
            ignore->setObjectName(QStringLiteral("IgnoreWord"));
            connect(ignore, &QAction::triggered, this, [this, word] { spell_.IgnoreWord(word); });
            added << add << ignore;
            // Inserting before the first standard action keeps the spelling items on top. Were the
            // standard menu empty, first would be null and Qt would append them instead.
            menu->insertActions(first, added);
            menu->insertSeparator(first);
            break;
        }
        menu->setObjectName(QStringLiteral("SpellMenu"));
        // exec blocks until the menu closes, so the unique_ptr can delete the menu and its actions
        // on return. Returning true afterwards keeps the editor from opening its own menu as well.
        menu->exec(click->globalPos());
        return true;
    }

private:
    QPlainTextEdit *editor_;
    QWidget *viewport_;
    TSpellCommands &spell_;
    std::function<std::uint32_t()> entry_;
};

}  // namespace

TSpellCommands::TSpellCommands(TTableDocument &document, TReferenceCommands &reference,
                               TFilterBar *filter, QMenu *menu, QWidget *window)
    : QObject(window),
      document_(document),
      reference_(reference),
      filter_(filter),
      group_(new QActionGroup(this)),
      installed_(tlk::FindDictionaries(tlk::DefaultDictionaryFolders())) {
    QAction *none = menu->addAction(QStringLiteral("None"));
    none->setObjectName(QStringLiteral("SpellNone"));
    none->setCheckable(true);
    // The empty string stored here is the language code for spelling switched off, and it travels
    // through Choose, Use and the settings like any other code.
    none->setData(QString());
    group_->addAction(none);
    for (const tlk::DictionaryFile &file : installed_) {
        const QString language = QString::fromStdString(file.language);
        QAction *action = menu->addAction(LanguageCaption(language));
        action->setObjectName(QStringLiteral("Spell_%1").arg(language));
        action->setCheckable(true);
        action->setData(language);
        group_->addAction(action);
    }
    if (installed_.empty()) none->setText(QStringLiteral("None (no dictionaries installed)"));
    // The group's triggered signal comes from the user's activation, not from setChecked, so
    // ShowChosen can tick an action without running Choose again.
    connect(group_, &QActionGroup::triggered, this,
            [this](QAction *action) { Choose(action->data().toString()); });

    LanguageBar = new QWidget;
    LanguageBar->setObjectName(QStringLiteral("LanguageBar"));
    LanguageText = new QLabel(LanguageBar);
    LanguageText->setObjectName(QStringLiteral("LanguageText"));
    LanguageText->setTextFormat(Qt::PlainText);
    LanguageText->setWordWrap(true);
    UseLanguage = new QPushButton(LanguageBar);
    UseLanguage->setObjectName(QStringLiteral("UseLanguage"));
    KeepLanguage = new QPushButton(LanguageBar);
    KeepLanguage->setObjectName(QStringLiteral("KeepLanguage"));
    auto *row = new QHBoxLayout(LanguageBar);
    row->setContentsMargins(4, 2, 4, 2);
    row->addWidget(LanguageText, 1);
    for (QPushButton *button : {UseLanguage, KeepLanguage}) {
        button->setAutoDefault(false);
        row->addWidget(button);
    }
    LanguageBar->setStyleSheet(QStringLiteral("#LanguageBar { background: #fff3c4; }"));
    LanguageBar->setVisible(false);
    // The language is read from the button when it is clicked, because ShowBar sets it anew for
    // the table at hand.
    connect(UseLanguage, &QPushButton::clicked, this,
            [this] { Choose(UseLanguage->property("language").toString()); });
    connect(KeepLanguage, &QPushButton::clicked, this, [this] {
        // kept_ has to be set before Choose, which ends in Evaluate: that hides the bar because
        // kept_ equals language_. A table without a path has the answer remembered in kept_ alone,
        // until the table is replaced.
        kept_ = language_;
        const QString path = document_.FilePath();
        if (!path.isEmpty())
            settings::Open()->setValue(settings::FileKey(QStringLiteral("SpellingKept"), path),
                                       kept_);
        Choose(language_);
    });

    // This has to arrive before opened for the same table: TableReplaced raises the generation and
    // cancels detection, which would discard a look that Opened had already started.
    connect(&document, &TTableDocument::changed, this, [this](const TTableChange &change) {
        if (change.kind == TTableChange::Replaced) TableReplaced();
    });
    // Each table in the language it was last checked in, or the one its page suggests.
    connect(&document, &TTableDocument::opened, this,
            [this](const QString &path) { Opened(path); });
    connect(&document, &TTableDocument::codePageChanged, this, [this] { PageChanged(); });
    ShowChosen();
}

TSpellCommands::~TSpellCommands() {
    // What the window shows may be gone already: the threads' ends are not to reach it.
    if (cancelDetection_) *cancelDetection_ = true;
    // Disconnecting first means the finished handler cannot erase from threads_ during this loop.
    // Detection is handed the cancel flag, but a dictionary load has none, so the wait can last as
    // long as the load.
    for (QThread *thread : threads_) {
        thread->disconnect(this);
        thread->wait();
        delete thread;
    }
}

// Must run on this object's thread. A thread's end is queued to this object as a meta call, and
// delivering it removes the thread from threads_. The loop also covers follow-up work, such as the
// detection that Loaded may start.
void TSpellCommands::WaitForLoad() {
    while (!threads_.empty()) {
        threads_.front()->wait();
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    }
}

// Runs work on a new thread and done on this object's thread once work has ended. The caller has
// returned by then, so both must own what they capture; results pass through a shared_ptr that
// work fills and done reads afterwards, which needs no lock.
void TSpellCommands::RunInBackground(std::function<void()> work, std::function<void()> done,
                                     QThread::Priority priority) {
    QThread *thread = QThread::create(std::move(work));
    threads_.push_back(thread);
    connect(thread, &QThread::finished, this, [this, thread, done = std::move(done)] {
        // The thread leaves the list before done runs, since done may start another thread or open
        // a message box, and the list should hold unfinished work alone. The thread object is the
        // sender of this signal, hence deleteLater.
        std::erase(threads_, thread);
        thread->deleteLater();
        done();
    });
    thread->start(priority);
}

void TSpellCommands::ShowChosen() {
    for (QAction *action : group_->actions())
        if (action->data().toString() == language_) action->setChecked(true);
}

void TSpellCommands::TableReplaced() {
    // Any guess made for the previous table now carries an older number and is ignored by Evaluate
    // and Loaded.
    ++generation_;
    if (cancelDetection_) *cancelDetection_ = true;
    LanguageBar->setVisible(false);
    const QString path = document_.FilePath();
    const auto store = settings::Open();
    // The key's presence counts, not its value: a stored empty string is a deliberate None and
    // must not be overridden by a suggestion.
    chosen_ =
        !path.isEmpty() && store->contains(settings::FileKey(QStringLiteral("Spelling"), path));
    kept_ = path.isEmpty()
                ? QString()
                : store->value(settings::FileKey(QStringLiteral("SpellingKept"), path)).toString();
    // An imported table: its texts may be in another language. An opened one is looked
    // at once its dictionary is settled.
    if (document_.IsOpen() && path.isEmpty()) Detect();
}

void TSpellCommands::Opened(const QString &path) {
    const QVariant remembered =
        settings::Open()->value(settings::FileKey(QStringLiteral("Spelling"), path));
    chosen_ = remembered.isValid();
    Use(chosen_ ? remembered.toString()
                : QString::fromStdString(
                      tlk::SuggestLanguage(document_.PageName().toStdString(), installed_)));
    // If Use has just begun a load, Detect returns at once and Loaded takes up the question later.
    // It starts here when the right dictionary was already loaded or when no language could be
    // suggested.
    Detect();
}

void TSpellCommands::PageChanged() {
    // The same bytes read as other characters: what was known of them is not. A
    // dictionary only suggested follows once the texts are looked at again.
    ++generation_;
    if (document_.IsOpen()) Detect();
}

// The user's decision, as opposed to Use, which Evaluate also calls for suggestions: here the
// language is saved for the file and chosen_ stops further automatic switching. Evaluate then
// updates the bar from the guess at hand, even if Use found nothing to change.
void TSpellCommands::Choose(const QString &language) {
    const QString path = document_.FilePath();
    if (!path.isEmpty())
        settings::Open()->setValue(settings::FileKey(QStringLiteral("Spelling"), path), language);
    chosen_ = true;
    Use(language);
    Evaluate();
}

void TSpellCommands::Use(const QString &language) {
    if (language == language_) {
        ShowChosen();
        return;
    }
    // language_ changes before the load starts, because Loaded compares against it. Until then a
    // set language_ with a null dictionary_ is what Detect takes for a load in progress.
    language_ = language;
    filter_->SetSpellingPicker(nullptr);
    checker_.reset();
    // A large dictionary takes a while to free: not on this thread.
    gui::DisposeLater(std::move(dictionary_));
    ShowChosen();
    // Listeners redraw now, with the checker gone, so underlines from the old language do not
    // linger during the load.
    Q_EMIT dictionaryChanged();
    if (language.isEmpty()) return;
    const tlk::DictionaryFile *file = tlk::FindLanguage(installed_, language.toStdString());
    // A language remembered for the file may no longer be installed. The menu falls back to None,
    // while the stored setting is left as it was.
    if (file == nullptr) {
        language_.clear();
        ShowChosen();
        return;
    }
    // Loading takes up to a second: the window goes on meanwhile. A load overtaken by
    // another choice is dropped when it ends.
    auto result = std::make_shared<std::pair<std::shared_ptr<tlk::Dictionary>, std::string>>();
    const tlk::DictionaryFile chosen = *file;
    RunInBackground(
        [result, chosen] {
            std::string error;
            result->first = tlk::Dictionary::Load(chosen, tlk::DefaultWordListFolder(), &error);
            result->second = error;
        },
        [this, result, language] {
            Loaded(std::move(result->first), language, QString::fromStdString(result->second));
        });
}

void TSpellCommands::Loaded(std::shared_ptr<tlk::Dictionary> dictionary, const QString &language,
                            const QString &error) {
    // If "en" is still loading when "ru" is chosen, the "en" dictionary arrives with language_ at
    // "ru" and is discarded.
    if (language != language_) {  // another was chosen meanwhile
        gui::DisposeLater(std::move(dictionary));
        return;
    }
    if (!dictionary) {
        language_.clear();
        ShowChosen();
        gui::ShowMessage(gui::ErrorBox(
            QStringLiteral("The %1 dictionary cannot be loaded: %2").arg(language, error)));
        return;
    }
    dictionary_ = std::move(dictionary);
    checker_ = std::make_unique<tlk::SpellChecker>(dictionary_);
    // Lets the filter pick entries with at least one spelling error. It reads checker_ at the time
    // of the call, so it answers false when there is none.
    filter_->SetSpellingPicker([this](std::uint32_t entry) {
        return checker_ && !checker_
                                ->CheckEntry(document_.Table(), document_.Page(),
                                             reference_.Table(), reference_.Page(), entry)
                                .empty();
    });
    // The checker is in place before listeners hear of it. Below, a current guess that already
    // measured this language goes straight to Evaluate; this ends the round from Detect through
    // Evaluate and Use to here, which would otherwise sample the texts again after every suggested
    // switch.
    Q_EMIT dictionaryChanged();
    // What the texts said may be about this language already (it was suggested by them).
    if (guessGeneration_ == generation_ && guess_.Share(language_.toStdString()) >= 0)
        Evaluate();
    else
        Detect();
}

void TSpellCommands::Detect() {
    // Each run has its own flag. The earlier run's handlers hold a shared_ptr to theirs, so
    // resetting the member does not clear the cancellation they are to see.
    if (cancelDetection_) *cancelDetection_ = true;
    cancelDetection_.reset();
    // Spelling switched off on purpose: nothing to say.
    if (!document_.IsOpen() || (chosen_ && language_.isEmpty())) {
        LanguageBar->setVisible(false);
        return;
    }
    // The dictionary in use is tried first, once loaded: a load in progress detects
    // when it ends.
    if (!language_.isEmpty() && dictionary_ == nullptr) return;
    // The sample is copied here, where the table is never changed under it.
    auto sample = std::make_shared<tlk::TextSample>(tlk::SampleTexts(
        document_.Table(), document_.Page(), reference_.Table(), &reference_.Page()));
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    cancelDetection_ = cancel;
    auto guess = std::make_shared<tlk::LanguageGuess>();
    // The worker's own reference keeps the dictionary alive even if Use drops it in the meantime.
    const std::shared_ptr<const tlk::Dictionary> current = dictionary_;
    const int generation = generation_;
    RunInBackground(
        [sample, cancel, guess, current, installed = installed_] {
            *guess = tlk::GuessLanguage(*sample, installed, current, {},
                                        tlk::DefaultWordListFolder(), cancel.get());
        },
        [this, cancel, guess, generation] {
            // The flag rules out a run overtaken by a newer one; the number rules out a change of
            // table or page. A run started at generation 4 is dropped if the page changed and made
            // it 5.
            if (*cancel || generation != generation_) return;
            guess_ = std::move(*guess);
            guessGeneration_ = generation;
            Evaluate();
        },
        // A look the user did not ask for yields to what they did.
        QThread::LowPriority);
}

// Decides what the latest guess means for the language in use. A guess from an older generation
// says nothing about the present texts, and a deliberate None is not argued with.
void TSpellCommands::Evaluate() {
    if (guessGeneration_ != generation_ || (chosen_ && language_.isEmpty())) {
        LanguageBar->setVisible(false);
        return;
    }
    const std::string language = language_.toStdString();
    const std::string best = guess_.Best();
    if (!chosen_) {
        // Only suggested: the dictionary that knows the texts' words, or else the one the
        // page suggests (also when the texts are too few to tell).
        const bool fits = guess_.Telling() && !language.empty() && guess_.Share(language) >= 0 &&
                          !guess_.Unfit(language);
        std::string wanted = fits ? language : best;
        if (wanted.empty())
            wanted = tlk::SuggestLanguage(document_.PageName().toStdString(), installed_);
        // With "en" suggested but unfit and "ru" the best guess, wanted is "ru" and Use starts
        // loading it. The return matters because language still holds "en"; Loaded evaluates again
        // once "ru" is ready. Choose is not called, so a suggestion is never saved as the user's
        // choice.
        if (wanted != language) {
            LanguageBar->setVisible(false);
            Use(QString::fromStdString(wanted));
            return;
        }
    }
    // The bar appears for a language the texts do not fit, unless the user has already answered
    // Keep for that same language.
    if (language.empty() || !guess_.Unfit(language) || kept_ == language_) {
        LanguageBar->setVisible(false);
        return;
    }
    ShowBar(QString::fromStdString(best));
}

// An empty better means no dictionary did well. The text then questions the code page, and the Use
// button is hidden, leaving Keep as the one answer.
void TSpellCommands::ShowBar(const QString &better) {
    if (better.isEmpty())
        LanguageText->setText(
            QStringLiteral("This table does not look like %1: most of its words are unknown to "
                           "it, and to every dictionary installed. Is the code page right?")
                .arg(language_));
    else
        LanguageText->setText(
            QStringLiteral("This table does not look like %1: use %2?").arg(language_, better));
    UseLanguage->setText(QStringLiteral("Use %1").arg(better));
    UseLanguage->setProperty("language", better);
    UseLanguage->setVisible(!better.isEmpty());
    KeepLanguage->setText(QStringLiteral("Keep %1").arg(language_));
    LanguageBar->setVisible(true);
}

std::vector<tlk::SpellingError> TSpellCommands::Check(const QString &text,
                                                      std::uint32_t entry) const {
    if (!checker_) return {};
    // The reference text of the same entry goes along with the text checked. If Text returns a
    // temporary, it lasts until this call ends, so the checker must not hold on to the view.
    return checker_->CheckUtf16(View(text), View(reference_.Text(entry)));
}

QStringList TSpellCommands::Suggest(const QString &word) const {
    QStringList list;
    if (!dictionary_) return list;
    for (const std::string &s : dictionary_->Suggest(word.toStdString()))
        list << QString::fromStdString(s);
    return list;
}

bool TSpellCommands::AddWord(const QString &word) {
    std::string error;
    if (!dictionary_) return false;
    const bool written = dictionary_->AddWord(word.toStdString(), &error);
    // Known for the session even when the list could not be written.
    Q_EMIT wordLearned(word);
    // Rehighlights the attached editors, so the underline disappears wherever the word occurs in
    // them.
    Q_EMIT dictionaryChanged();
    if (!written) gui::ShowMessage(gui::ErrorBox(QString::fromStdString(error)));
    return written;
}

// Announces the word just as AddWord does, but has no write result to report.
void TSpellCommands::IgnoreWord(const QString &word) {
    if (!dictionary_) return;
    dictionary_->IgnoreWord(word.toStdString());
    Q_EMIT wordLearned(word);
    Q_EMIT dictionaryChanged();
}

// The highlighter belongs to the editor's document and the menu filter to the editor, so both go
// with them. They hold a reference to this object, which therefore has to outlive their use. entry
// is copied for the first and moved into the second, so their order matters.
void TSpellCommands::Attach(QPlainTextEdit *editor, std::function<std::uint32_t()> entry) {
    auto *highlighter = new SpellHighlighter(editor->document(), *this, entry);
    connect(this, &TSpellCommands::dictionaryChanged, highlighter,
            &QSyntaxHighlighter::rehighlight);
    new SpellMenu(editor, *this, std::move(entry));
}
