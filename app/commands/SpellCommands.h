#pragma once
// Spell-checking in the table's language: the Spelling menu lists the installed
// dictionaries; the one chosen is remembered for each table and loaded off the window's
// thread. Until the user chooses one, a table's dictionary is suggested from its code page
// and follows it, and from the texts themselves: a sample of the table's words is tried
// on the installed dictionaries in the background. When most of those words are unknown
// to the dictionary in use, a bar above the list says so and offers the one that knows
// them. The entry editor underlines unknown words as they are typed and offers
// suggestions, "Add to dictionary" and "Ignore" on a right-click; the filter can show only
// the entries with unknown words.
#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "translation/Spelling.h"

class QActionGroup;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QWidget;
class TFilterBar;
class TReferenceCommands;
class TTableDocument;

class TSpellCommands : public QObject {
    Q_OBJECT
public:
    TSpellCommands(TTableDocument &document, TReferenceCommands &reference, TFilterBar *filter,
                   QMenu *menu, QWidget *window);
    ~TSpellCommands() override;

    // The user's choice: the dictionary of a language by its name ("en_US"), loaded in
    // the background; an empty name switches spell-checking off. Remembered for the
    // table's file, and no longer suggested.
    void Choose(const QString &language);
    // The language in use (loaded or loading), or empty.
    const QString &Language() const { return language_; }
    // Whether the language in use was chosen by the user for this table, rather than
    // suggested.
    bool IsChosen() const { return chosen_; }
    // Whether a dictionary is loaded and checks.
    bool IsReady() const { return checker_ != nullptr; }
    // The loaded dictionary's checker, or null.
    const tlk::SpellChecker *Checker() const { return checker_.get(); }
    // Waits for the loads and the look at the table's language in progress, and for
    // what they start (tests, and a choice made right before closing).
    void WaitForLoad();
    // Whether a dictionary is loading or the table's language is being looked at.
    bool IsBusy() const { return !threads_.empty(); }

    // Above the list: "This table does not look like en_US: use ru_RU?".
    QWidget *LanguageBar = nullptr;
    QLabel *LanguageText = nullptr;
    QPushButton *UseLanguage = nullptr;
    QPushButton *KeepLanguage = nullptr;

    // Unknown words of an entry editor's text, in UTF-16 units; the reference entry's
    // words are left alone.
    std::vector<tlk::SpellingError> Check(const QString &text, std::uint32_t entry) const;
    QStringList Suggest(const QString &word) const;
    bool AddWord(const QString &word);
    void IgnoreWord(const QString &word);

    // Underlines and the right-click menu in an editor of entry texts.
    void Attach(QPlainTextEdit *editor, std::function<std::uint32_t()> entry);

Q_SIGNALS:
    // A dictionary was loaded or dropped, or a word added: underlines are to be redone.
    void dictionaryChanged();
    // The dictionary knows this word now (added to it, or ignored for the session).
    void wordLearned(const QString &word);

private:
    // Another table: whether its dictionary was chosen, and nothing known of its texts.
    void TableReplaced();
    void Opened(const QString &path);
    void PageChanged();
    // The language used, chosen or not (nothing remembered).
    void Use(const QString &language);
    void Loaded(std::shared_ptr<tlk::Dictionary> dictionary, const QString &language,
                const QString &error);
    void ShowChosen();
    // Runs work on a thread of its own, then done on the window's thread.
    void RunInBackground(std::function<void()> work, std::function<void()> done,
                         QThread::Priority priority = QThread::InheritPriority);
    // A sample of the table's words tried on the dictionaries, in the background.
    void Detect();
    // What the last look at the texts says of the language in use: follow it while it
    // is only suggested, or say so on the bar.
    void Evaluate();
    void ShowBar(const QString &better);

    TTableDocument &document_;
    TReferenceCommands &reference_;
    TFilterBar *filter_;
    QActionGroup *group_;
    std::vector<tlk::DictionaryFile> installed_;
    QString language_;
    bool chosen_ = false;
    // The language the user kept for this table although its words do not fit it.
    QString kept_;
    std::shared_ptr<tlk::Dictionary> dictionary_;
    std::unique_ptr<tlk::SpellChecker> checker_;
    std::vector<QThread *> threads_;
    // The texts as they are read now: bumped when the table or its page changes, so that
    // a look at older texts is dropped.
    int generation_ = 0;
    int guessGeneration_ = -1;
    tlk::LanguageGuess guess_;
    std::shared_ptr<std::atomic<bool>> cancelDetection_;
};
