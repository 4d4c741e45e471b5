#pragma once
// The status bar: panel 0 says what the program is doing, panel 1 the entry count, and
// after them the Modified mark, the code page (with a one-click use of a suggested
// page), the result of the last command and how far the translation is. The count and the marks
// follow the document.
#include <QObject>
#include <QString>

class QLabel;
class QPushButton;
class QStatusBar;
class TElidedLabel;
class TTableDocument;

class TStatusPanels : public QObject {
    Q_OBJECT
public:
    TStatusPanels(QStatusBar *bar, TTableDocument &document);

    QString Text(int panel) const;
    void SetText(int panel, const QString &text);
    // A result in the message panel.
    void ShowMessage(const QString &text);
    // The page the table's bytes look written in, offered beside the one in use; empty
    // takes the offer away.
    void SuggestCodePage(const QString &name);
    // How far the translation is, in a panel of its own after the others; empty hides it.
    void ShowProgress(const QString &text);
    QString ProgressText() const;

    QLabel *Panel0 = nullptr;
    QLabel *Panel1 = nullptr;
    QLabel *PanelModified = nullptr;
    QLabel *PanelCodePage = nullptr;
    QPushButton *UseSuggested = nullptr;
    QLabel *PanelMessage = nullptr;
    QLabel *PanelProgress = nullptr;

Q_SIGNALS:
    // The user took the suggested page.
    void suggestionTaken(const QString &name);

private:
    void ShowTotal();
    void ShowCodePage();

    TTableDocument &document_;
    QString suggested_;
    TElidedLabel *codePage_ = nullptr;  // PanelCodePage
};
