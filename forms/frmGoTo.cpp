/*
 * Asks for a number in a dialog that is accepted only once its text has converted. Ok and the
 * Enter keys share Button1Click, which converts, stores EntryNumber and closes; Cancel and Escape
 * close without touching it. EntryNumber is therefore a new answer only after Accepted; otherwise
 * it holds the previous one, or 0 at first.
 */
#include "forms/frmGoTo.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "forms/detail/FitText.h"
#include "gui/Convert.h"
#include "gui/KeyPreview.h"
#include "gui/MessageBox.h"

TfrmGoTo *frmGoTo = nullptr;

TfrmGoTo::TfrmGoTo(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("frmGoTo"));
    setWindowTitle(QStringLiteral("Enter Entry number"));
    // Wide enough for the title; the box spans the width and the buttons stay centred
    // under it, as at the designed 160.
    const int width = std::max(160, forms::TitleWidth(*this));
    // A title needing 200 gives wider = 40: the box becomes 185 wide and the buttons start at 36
    // and 108, each moved by half the surplus.
    const int wider = width - 160;
    setFixedSize(width, 73);

    Edit1 = new QLineEdit(this);
    Edit1->setGeometry(8, 8, 145 + wider, 21);
    Button1 = new QPushButton(QStringLiteral("Ok"), this);
    forms::Place(Button1, 16 + wider / 2, 40, 57, 25);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    forms::Place(Button2, 88 + wider / 2, 40, 57, 25);

    Edit1->setObjectName(QStringLiteral("Edit1"));
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2->setObjectName(QStringLiteral("Button2"));

    // Push buttons in a QDialog are auto-default, so Enter could press one besides reaching
    // FormKeyDown.
    for (QPushButton *button : {Button1, Button2}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    setTabOrder(Edit1, Button1);
    setTabOrder(Button1, Button2);

    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    new gui::KeyPreview(this, [this](QKeyEvent *key) { FormKeyDown(key); });
}

void TfrmGoTo::Button1Click() {
    try {
        // A failed conversion throws before the assignment and done(), so the old number stays and
        // the dialog remains open. The number is not compared with any table size here.
        EntryNumber = gui::StrToInt(Edit1->text());
        done(QDialog::Accepted);
    } catch (const gui::EConvertError &) {
        Edit1->selectAll();
        gui::ShowMessage(gui::ErrorBox(QStringLiteral("Invalid number!")));
    }
}

void TfrmGoTo::Button2Click() {
    done(QDialog::Rejected);
}

void TfrmGoTo::showEvent(QShowEvent *event) {
    // Centred on the desktop at every showing.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect desk = screen->geometry();
        // On a 1920 by 1080 screen at the origin, center() is (959, 539); a 160 by 73 frame then
        // goes to (879, 503).
        move(desk.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
    }
    QDialog::showEvent(event);
    FormActivate();
}

void TfrmGoTo::FormActivate() {
    Edit1->setFocus();
    Edit1->selectAll();
}

void TfrmGoTo::FormKeyDown(QKeyEvent *key) {
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) Button1Click();
    if (key->key() == Qt::Key_Escape) done(QDialog::Rejected);
}
