#pragma once
// The About box: version, build, a picture and where to send bug reports.
#include <QDialog>

class QLabel;
class QPushButton;

class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QPushButton *Button1 = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *Label5 = nullptr;

    void Button1Click();
    void FormCreate();
};

extern TfrmAbout *frmAbout;
