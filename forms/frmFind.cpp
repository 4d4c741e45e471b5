/*
 * Builds a fixed-size search dialog whose widgets hold its only state: the getters read the line
 * edit and check boxes afresh at each call. The buttons and the key handler all end in done(),
 * which hides the dialog and reports accepted or rejected without resetting a field, so Cancel
 * does not undo what was typed. Each showing passes through FormActivate, which selects the kept
 * text for typing over.
 */
#include "forms/frmFind.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "forms/detail/FitText.h"
#include "gui/KeyPreview.h"

TfrmFind *frmFind = nullptr;

TfrmFind::TfrmFind(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("frmFind"));
    setWindowTitle(QStringLiteral("Find what:"));
    setFixedSize(std::max(410, forms::TitleWidth(*this)), 99);
    move(282, 240);

    Edit1 = new QLineEdit(this);
    Edit1->setGeometry(8, 8, 393, 21);
    // A QLineEdit holds 32767 characters by default and would cut a longer search text.
    Edit1->setMaxLength(INT_MAX);
    Button1 = new QPushButton(QStringLiteral("Ok"), this);
    forms::Place(Button1, 232, 64, 75, 25);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    forms::Place(Button2, 320, 64, 75, 25);
    CheckBox1 = new QCheckBox(QStringLiteral("Case sensetive"), this);
    forms::Place(CheckBox1, 8, 40, 97, 17);
    // QRect::right() is left + width - 1, so at its designed size the first box gives 8 + 97 - 1 +
    // 8 = 112, the minimum itself; a right edge of 120 would move this box to 128.
    CheckBox2 = new QCheckBox(QStringLiteral("Whole words only"), this);
    // After the first box, whose text may need more than its width in the font in use.
    forms::Place(CheckBox2, std::max(112, CheckBox1->geometry().right() + 8), 40, 105, 17);

    Edit1->setObjectName(QStringLiteral("Edit1"));
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2->setObjectName(QStringLiteral("Button2"));
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));

    // Enter and Escape belong to the form's own key handler, not to a default button.
    for (QPushButton *button : {Button1, Button2}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    setTabOrder(Edit1, Button1);
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, CheckBox1);
    setTabOrder(CheckBox1, CheckBox2);

    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    new gui::KeyPreview(this, [this](QKeyEvent *key) { FormKeyDown(key); });
}

QString TfrmFind::GetSearchText() const {
    return Edit1->text();
}

// The options are separate bits: both ticked give 1 | 2 = 3, neither gives 0.
std::uint8_t TfrmFind::GetSearchFlags() const {
    std::uint8_t flags = 0;
    if (CheckBox1->isChecked()) flags |= 1;
    if (CheckBox2->isChecked()) flags |= 2;
    return flags;
}

// Accepts any text, an empty one included.
void TfrmFind::Button1Click() {
    done(QDialog::Accepted);
}

void TfrmFind::Button2Click() {
    done(QDialog::Rejected);
}

void TfrmFind::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    FormActivate();
}

void TfrmFind::FormActivate() {
    Edit1->setFocus();
    Edit1->selectAll();
}

// Qt reports the main key as Key_Return and the keypad's as Key_Enter, so both are tested.
void TfrmFind::FormKeyDown(QKeyEvent *key) {
    if (key->key() == Qt::Key_Escape) done(QDialog::Rejected);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) done(QDialog::Accepted);
}
