#pragma once
// Spell-checking in the table's language: the Spelling menu lists the installed
// dictionaries; the one chosen is remembered for each table (suggested from its code
// page the first time) and loaded off the window's thread. The entry editor underlines
// unknown words as they are typed and offers suggestions, "Add to dictionary" and
// "Ignore" on a right-click; the filter can show only the entries with unknown words.
#include <QObject>
#include <QString>
#include <memory>
#include <vector>

#include "translation/Spelling.h"

class QActionGroup;
class QMenu;
class QPlainTextEdit;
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

    // The dictionary of a language by its name ("en_US"), loaded in the background; an
    // empty name switches spell-checking off. Remembered for the table's file.
    void Choose(const QString &language);
    // The language in use (loaded or loading), or empty.
    const QString &Language() const { return language_; }
    // Whether a dictionary is loaded and checks.
    bool IsReady() const { return checker_ != nullptr; }
    // The loaded dictionary's checker, or null.
    const tlk::SpellChecker *Checker() const { return checker_.get(); }
    // Waits for a load in progress (tests, and a choice made right before closing).
    void WaitForLoad();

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

private:
    void Loaded(std::shared_ptr<tlk::Dictionary> dictionary, const QString &language,
                const QString &error);
    void ShowChosen();

    TTableDocument &document_;
    TReferenceCommands &reference_;
    TFilterBar *filter_;
    QActionGroup *group_;
    std::vector<tlk::DictionaryFile> installed_;
    QString language_;
    std::shared_ptr<tlk::Dictionary> dictionary_;
    std::unique_ptr<tlk::SpellChecker> checker_;
    class QThread *loading_ = nullptr;
};
