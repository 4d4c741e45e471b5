#pragma once
// The entry editor: one entry's Misc. name, its text and, behind "Advanced", its two
// numbers. It only carries values in and out; the main window does the table calls.
// For a translator it also shows, when there are any, the reference's text of the entry
// above the text and the findings of what is typed below it; the dialog grows by them.
#include <QDialog>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

class QCheckBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
namespace platform {
class CodePage;
}

class TfrmEdit : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEdit(QWidget *parent = nullptr);

    QLineEdit *Edit1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Text = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    QLabel *Label2 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QLineEdit *Edit2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QLineEdit *Edit3 = nullptr;
    QCheckBox *CheckBox1 = nullptr;

private:
    bool AdvancedShown = false;

public:
    std::int32_t Unk1Value = 0;
    std::int32_t Unk2Value = 0;
    std::int32_t EntryIndex = 0;
    // The page the entry's bytes are typed in: Ok is refused for a character it lacks.
    const platform::CodePage *Page = nullptr;
    // What the checks find in the text and name as typed, listed under the text and
    // brought up to date at each keystroke; no list while it is unset or gives nothing
    // (no check runs).
    std::function<std::optional<QStringList>(const QString &text, const QString &misc)> FindingsOf;
    // Sets the findings of what is typed aside, or takes back those set aside for the
    // entry (the findings list's right-click menu).
    std::function<void(const QString &text, const QString &misc, bool ignore)> IgnoreFindings;
    QListWidget *FindingsList = nullptr;
    // Lists the findings anew (also when the checks changed while the dialog is open).
    void ShowFindings();
    // The findings as listed ("No findings." when there are none), or empty without
    // a list.
    QStringList ShownFindings() const;

    // While a reference is open, its text of the entry, shown read only above the text;
    // a null string when the reference has no such entry. Unset: no reference box.
    std::optional<QString> Reference;
    QLabel *ReferenceLabel = nullptr;
    QPlainTextEdit *ReferenceMemo = nullptr;

    QString GetMiscName() const;
    void SetMiscName(const QString &name);
    // The memo's text, lines separated by line feeds, no break added at the end.
    QString GetEntryText() const;
    // Every LF, CR and CR LF of text becomes one line break.
    void SetEntryText(const QString &text);
    // Lines of the memo; an empty last line does not count.
    int LineCount() const;

    void Button1Click();
    void Button2Click();
    void FormActivate();
    void Memo1Change();
    void Edit2Change();
    void Edit3Change();
    void FormKeyDown(QKeyEvent *key);
    void FormCreate();
    void CheckBox1Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void LayOut();
    void ShowReference();
    // Grows or shrinks the dialog by the reference box and the findings list shown,
    // so that the text keeps its size.
    void ArrangeExtras();
    bool placed_ = false;
    int extra_ = 0;  // the height the reference box and the findings list take now
};

// What the entry editor says of a typed character the table's code page cannot hold;
// the translation pane refuses one with the same words.
QString UnstorableCharacterText(char32_t character);

extern TfrmEdit *frmEdit;
