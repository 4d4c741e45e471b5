#pragma once
// View › Translation pane: the focused entry's reference text (read only, its tokens
// marked) above the entry's own text, typed in place, and the entry's findings as it is
// typed. The typed text is stored as one step, the entry editor's, when the translator
// moves on: Done and next (Ctrl+Enter), the previous or next entry (Ctrl+Up, Ctrl+Down), a
// click on another row, the text box losing the focus, or the table going (the save
// question sees the change). Escape puts back the stored text. While the text box has the
// focus, the keys a text box uses for text are the text's, not the window's commands.
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "app/document/TableChange.h"

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTextBrowser;
class QToolButton;
class TMemoryCommands;
class TCheckCommands;
class TEntryCommands;
class TListView;
class TSpellCommands;
class TTableDocument;
class TTokenMarks;
class TWorkCommands;

class TTranslationPane : public QWidget {
    Q_OBJECT
public:
    TTranslationPane(TTableDocument &document, TCheckCommands &checks, TEntryCommands &entries,
                     TWorkCommands &work, TListView *list, QWidget *parent = nullptr);
    ~TTranslationPane() override;

    QLabel *Title = nullptr;
    QPlainTextEdit *ReferenceBox = nullptr;
    QPlainTextEdit *TextBox = nullptr;
    QListWidget *FindingsList = nullptr;
    QPushButton *DoneButton = nullptr;
    QPushButton *CopyButton = nullptr;
    QToolButton *TokenButton = nullptr;
    // The translation memory's matches for the original, Ctrl+1 ... Ctrl+9 each.
    QTextBrowser *MatchesBox = nullptr;

    // The reference's text of an entry (a null string where it has none), or null while
    // no reference is open.
    void SetReference(std::function<QString(std::uint32_t entry)> reference);
    // Underlines unknown words of the text and offers suggestions.
    void SetSpelling(TSpellCommands *spelling);
    // Shows how similar originals were translated.
    void SetMemory(TMemoryCommands *memory);
    // The matches shown, best first: their translations.
    const QStringList &MatchTranslations() const { return matchTranslations_; }
    // The matches are looked up once the entry's texts are shown: whether that is to come.
    bool MatchesPending() const { return matches_.isActive(); }
    // Puts the translation of match n (0 the best) in place of the text, as one edit of
    // the box; nothing is stored until the translator moves on.
    void UseMatch(int n);

    // The entry shown, or -1.
    int Entry() const { return entry_; }
    // Whether the text box holds text not yet stored.
    bool HasTypedText() const;
    // Stores the typed text as one step; true when there was nothing to store or it was
    // stored. A character the code page cannot hold is refused with the entry editor's
    // message, and the text stays.
    bool Commit(bool tell = true);
    // The stored text again.
    void Revert();
    // Stores the text and goes on to the next entry that needs work.
    void DoneAndNext();
    // Stores the text and moves to the row before (-1) or after (1).
    void Step(int step);
    void CopyOriginal();
    // The tokens of the original, for the token menu.
    QStringList OriginalTokens() const;
    void InsertToken(const QString &token);
    // The glossary's translations of the terms in the original (a '*' ending left off),
    // for Ctrl+G.
    QStringList TermTranslations() const;

    QSize sizeHint() const override;

Q_SIGNALS:
    // The translator confirmed the entry's translation (Done and next).
    void confirmed(std::uint32_t entry);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // The list's focused entry shown, after the typed text of the one shown is stored.
    void Follow();
    void FollowLater();
    // Entries inserted or deleted: the one shown keeps its typed text under its new index.
    void EntriesMoved(const TTableChange &change);
    void Load(int entry);
    void ShowFindings();
    // The box's text with its line breaks as LF, every other character as typed.
    QString BoxText() const;
    void ShowTokens();
    void ShowMatches();
    // Clears the matches and looks them up after the window has drawn the texts.
    void ShowMatchesLater();
    // The focus went back to the entry whose text was refused.
    void BackToEntry();

    TTableDocument &document_;
    TCheckCommands &checks_;
    TEntryCommands &entries_;
    TWorkCommands &work_;
    TListView *list_;
    TTokenMarks *marks_;
    std::function<QString(std::uint32_t)> reference_;
    int entry_ = -1;
    QString shown_;  // the box's text as loaded or stored, to tell typing from it
    bool committing_ = false;
    bool loading_ = false;
    bool followPending_ = false;
    TMemoryCommands *memory_ = nullptr;
    const void *shownGlossary_ = nullptr;
    QObject *referenceViewport_ = nullptr;
    QStringList matchTranslations_;
    QTimer matches_;
};
