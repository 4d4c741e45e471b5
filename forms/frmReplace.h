#pragma once
// The replace dialog: what to find, what to put in its place, the search options and
// where to look. It stays open beside the main window; its three commands are carried
// out by the window, which reports back through ShowMessage.
#include <QDialog>

#include "tlk/TableSearch.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TfrmReplace : public QDialog {
    Q_OBJECT
public:
    explicit TfrmReplace(QWidget *parent = nullptr);

    QLineEdit *FindEdit = nullptr;
    QLineEdit *ReplaceEdit = nullptr;
    QCheckBox *CaseBox = nullptr;
    QCheckBox *WholeWordsBox = nullptr;
    QCheckBox *RegexBox = nullptr;
    QRadioButton *InTextsButton = nullptr;
    QRadioButton *InMiscButton = nullptr;
    QPushButton *FindNextButton = nullptr;
    QPushButton *ReplaceButton = nullptr;
    QPushButton *ReplaceAllButton = nullptr;
    QPushButton *CloseButton = nullptr;
    QLabel *MessageLabel = nullptr;

    QString FindText() const;
    QString ReplaceText() const;
    tlk::MatchOptions Options() const;
    tlk::Field SearchField() const;

    // A result or an error, under the options.
    void ShowMessage(const QString &text);
    // An error in the find text (or, with inReplacement, in the replace text): shown,
    // and the cursor put where it was found.
    void ShowPatternError(const QString &text, int position, bool inReplacement);

Q_SIGNALS:
    void FindNextClicked();
    void ReplaceClicked();
    void ReplaceAllClicked();
    // The search changed: a hit found before no longer answers it.
    void SearchChanged();

protected:
    void showEvent(QShowEvent *event) override;
};
