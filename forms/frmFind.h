#pragma once
// The find dialog: the search text and its two options. It keeps them between
// showings, and Find Next reads them without showing the dialog.
#include <QDialog>
#include <cstdint>

class QCheckBox;
class QKeyEvent;
class QLineEdit;
class QPushButton;

class TfrmFind : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFind(QWidget *parent = nullptr);

    QLineEdit *Edit1 = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QCheckBox *CheckBox2 = nullptr;

    QString GetSearchText() const;
    // 1 case-sensitive, plus 2 whole words only.
    std::uint8_t GetSearchFlags() const;

    void Button1Click();
    void Button2Click();
    void FormActivate();
    void FormKeyDown(QKeyEvent *key);

protected:
    void showEvent(QShowEvent *event) override;
};

extern TfrmFind *frmFind;
