#pragma once
// The entry editor: one entry's Misc. name, its text and, behind "Advanced", its two
// numbers. It only carries values in and out; the main window does the table calls.
#include <QDialog>
#include <QStringList>
#include <cstdint>
#include <functional>

class QCheckBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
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
    // While set, what the translator checks find in the text and name as typed, shown
    // beside the buttons and brought up to date at each keystroke.
    std::function<QStringList(const QString &text, const QString &misc)> FindingsOf;
    // Sets the findings of what is typed aside, or takes back those set aside for the
    // entry (the findings label's right-click menu).
    std::function<void(const QString &text, const QString &misc, bool ignore)> IgnoreFindings;
    QLabel *FindingsLabel = nullptr;
    void ShowFindings();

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
    bool placed_ = false;
};

extern TfrmEdit *frmEdit;
