#pragma once
// The go-to dialog: asks for an entry number.
#include <QDialog>
#include <cstdint>

class QKeyEvent;
class QLineEdit;
class QPushButton;

class TfrmGoTo : public QDialog {
    Q_OBJECT
public:
    explicit TfrmGoTo(QWidget *parent = nullptr);

    QLineEdit *Edit1 = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;

    // The number accepted by the last Ok; the Go to command reads it as unsigned.
    std::int32_t EntryNumber = 0;

    void Button1Click();
    void Button2Click();
    void FormActivate();
    void FormKeyDown(QKeyEvent *key);

protected:
    void showEvent(QShowEvent *event) override;
};

extern TfrmGoTo *frmGoTo;
