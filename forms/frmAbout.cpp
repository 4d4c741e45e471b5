/*
 * Builds a small dialog of fixed size whose controls stand at absolute pixel positions. The
 * constructor creates the controls, names them and then calls FormCreate, which recolours the
 * dialog and Label5 and so needs that label to exist. A click on Button1 closes the dialog as
 * accepted.
 */
#include "forms/frmAbout.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#ifndef TLK_BUG_ADDRESS
// Only a fallback for a build that defines no address of its own. It has to be a string literal,
// since QStringLiteral takes it at compile time.
#define TLK_BUG_ADDRESS "bugs@example.org"
#endif

TfrmAbout *frmAbout = nullptr;

namespace {
// The box keeps this light grey whatever the desktop's colour scheme is.
const QColor AboutGrey(212, 208, 200);

// The parent owns the label. Its size is fitted to the text once, so a later change of text needs
// another adjustSize.
QLabel *MakeLabel(QWidget *parent, const QString &text, int left, int top) {
    auto *label = new QLabel(text, parent);
    label->move(left, top);
    label->adjustSize();
    return label;
}
}  // namespace

TfrmAbout::TfrmAbout(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About"));
    setFixedSize(425, 195);
    move(367, 280);

    Label1 = MakeLabel(this, QStringLiteral("Programed by:"), 176, 8);
    Label2 = MakeLabel(this, QStringLiteral("version 0.03a "), 128, 112);
    Label3 = MakeLabel(this, QStringLiteral("build 3 (31 mar 2003)"), 208, 112);
    Label4 = MakeLabel(this, QStringLiteral("bugs send to "), 144, 136);

    Button1 = new QPushButton(QStringLiteral("Ok"), this);
    Button1->setGeometry(176, 160, 75, 25);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });

    Image1 = new QLabel(this);
    Image1->setPixmap(QPixmap(QStringLiteral(":/tlkedit/about.png")));
    Image1->setGeometry(16, 24, 394, 76);

    Label5 = new QLabel(QStringLiteral(TLK_BUG_ADDRESS), this);
    QFont linkFont = Label5->font();
    linkFont.setUnderline(true);
    Label5->setFont(linkFont);
    Label5->move(208, 136);
    Label5->adjustSize();

    Label1->setObjectName(QStringLiteral("Label1"));
    Label2->setObjectName(QStringLiteral("Label2"));
    Label3->setObjectName(QStringLiteral("Label3"));
    Label4->setObjectName(QStringLiteral("Label4"));
    Button1->setObjectName(QStringLiteral("Button1"));
    Image1->setObjectName(QStringLiteral("Image1"));
    Label5->setObjectName(QStringLiteral("Label5"));

    Button1->setFocus();
    FormCreate();
}

void TfrmAbout::FormCreate() {
    // A changed copy is set, so the roles not named here still follow the desktop.
    QPalette formPalette = palette();
    formPalette.setColor(QPalette::Window, AboutGrey);
    setPalette(formPalette);
    setAutoFillBackground(true);

    QPalette linkPalette = Label5->palette();
    linkPalette.setColor(QPalette::Window, AboutGrey);
    linkPalette.setColor(QPalette::WindowText, Qt::blue);
    Label5->setPalette(linkPalette);
    // A child widget does not paint its Window colour unless this is on.
    Label5->setAutoFillBackground(true);
}

void TfrmAbout::Button1Click() {
    accept();
}
