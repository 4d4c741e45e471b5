/*
 * Builds a modeless dialog that collects a search and its replacement but does no searching
 * itself. The command buttons are wired straight to signals, and whoever receives one reads the
 * current input through FindText, ReplaceText, Options and SearchField. Results come back through
 * ShowMessage or ShowPatternError, which write to the same label. SearchChanged goes out whenever
 * the find text, an option or the searched field changes, so that a receiver can drop its current
 * hit.
 */
#include "forms/frmReplace.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TfrmReplace::TfrmReplace(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmReplace"));
    setWindowTitle(QStringLiteral("Replace"));
    setModal(false);

    FindEdit = new QLineEdit(this);
    FindEdit->setObjectName(QStringLiteral("FindEdit"));
    // Without this a QLineEdit stops at 32767 characters; the replace box below needs the same.
    FindEdit->setMaxLength(INT_MAX);
    ReplaceEdit = new QLineEdit(this);
    ReplaceEdit->setObjectName(QStringLiteral("ReplaceEdit"));
    ReplaceEdit->setMaxLength(INT_MAX);
    CaseBox = new QCheckBox(QStringLiteral("Case sensitive"), this);
    CaseBox->setObjectName(QStringLiteral("CaseBox"));
    WholeWordsBox = new QCheckBox(QStringLiteral("Whole words only"), this);
    WholeWordsBox->setObjectName(QStringLiteral("WholeWordsBox"));
    RegexBox = new QCheckBox(QStringLiteral("Regular expression"), this);
    RegexBox->setObjectName(QStringLiteral("RegexBox"));
    InTextsButton = new QRadioButton(QStringLiteral("In texts"), this);
    InTextsButton->setObjectName(QStringLiteral("InTextsButton"));
    // Radio buttons with the same parent exclude each other, so with one checked from the start
    // one stays checked. This comes before the connections below, so it emits no SearchChanged.
    InTextsButton->setChecked(true);
    InMiscButton = new QRadioButton(QStringLiteral("In Misc. names"), this);
    InMiscButton->setObjectName(QStringLiteral("InMiscButton"));
    FindNextButton = new QPushButton(QStringLiteral("Find Next"), this);
    FindNextButton->setObjectName(QStringLiteral("FindNextButton"));
    ReplaceButton = new QPushButton(QStringLiteral("Replace"), this);
    ReplaceButton->setObjectName(QStringLiteral("ReplaceButton"));
    ReplaceAllButton = new QPushButton(QStringLiteral("Replace All"), this);
    ReplaceAllButton->setObjectName(QStringLiteral("ReplaceAllButton"));
    CloseButton = new QPushButton(QStringLiteral("Close"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    MessageLabel = new QLabel(this);
    MessageLabel->setObjectName(QStringLiteral("MessageLabel"));
    // Error texts quote the user's pattern, which must not be read as markup.
    MessageLabel->setTextFormat(Qt::PlainText);
    MessageLabel->setWordWrap(true);
    // Keeps two lines free even while the label is empty, so the starting height taken from
    // sizeHint() already has room for a short message.
    MessageLabel->setMinimumHeight(2 * fontMetrics().height());
    MessageLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // Enter in either box is Find Next, which changes nothing.
    FindNextButton->setDefault(true);
    // An auto-default button becomes the default while it has the focus. With that off, Enter on
    // Replace All still means Find Next; Space presses the focused button.
    for (QPushButton *button : {ReplaceButton, ReplaceAllButton, CloseButton})
        button->setAutoDefault(false);

    // The inner layouts start without a parent; addLayout hands each to its outer layout, and the
    // outermost is installed on the dialog, which owns them all in the end.
    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("Find what:"), this), 0, 0);
    fields->addWidget(FindEdit, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("Replace with:"), this), 1, 0);
    fields->addWidget(ReplaceEdit, 1, 1);
    auto *options = new QGridLayout;
    options->addWidget(CaseBox, 0, 0);
    options->addWidget(WholeWordsBox, 1, 0);
    options->addWidget(RegexBox, 2, 0);
    options->addWidget(InTextsButton, 0, 1);
    options->addWidget(InMiscButton, 1, 1);
    auto *left = new QVBoxLayout;
    left->addLayout(fields);
    left->addLayout(options);
    // The stretch gives spare height to the message rather than to the fields and options.
    left->addWidget(MessageLabel, 1);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *button : {FindNextButton, ReplaceButton, ReplaceAllButton, CloseButton})
        buttons->addWidget(button);
    buttons->addStretch(1);
    auto *all = new QHBoxLayout(this);
    all->addLayout(left, 1);
    all->addLayout(buttons);
    // Comes after the layout is filled, since sizeHint() is computed from it. This is only a
    // starting size; the user can change it.
    resize(460, sizeHint().height());

    connect(FindNextButton, &QPushButton::clicked, this, &TfrmReplace::FindNextClicked);
    connect(ReplaceButton, &QPushButton::clicked, this, &TfrmReplace::ReplaceClicked);
    connect(ReplaceAllButton, &QPushButton::clicked, this, &TfrmReplace::ReplaceAllClicked);
    // reject() hides the dialog without destroying it, so the texts and options are still there at
    // the next showing.
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    // ReplaceEdit is not connected: a new replacement does not alter which text matches.
    connect(FindEdit, &QLineEdit::textChanged, this, &TfrmReplace::SearchChanged);
    for (QCheckBox *box : {CaseBox, WholeWordsBox, RegexBox})
        connect(box, &QCheckBox::toggled, this, &TfrmReplace::SearchChanged);
    // Switching the field toggles this button either way, so one connection covers both;
    // connecting InMiscButton as well would emit SearchChanged twice per switch.
    connect(InTextsButton, &QRadioButton::toggled, this, &TfrmReplace::SearchChanged);
}

QString TfrmReplace::FindText() const {
    return FindEdit->text();
}

QString TfrmReplace::ReplaceText() const {
    return ReplaceEdit->text();
}

// The three options are passed on independently; ticking one neither clears nor disables another.
tlk::MatchOptions TfrmReplace::Options() const {
    tlk::MatchOptions options;
    options.caseSensitive = CaseBox->isChecked();
    options.wholeWords = WholeWordsBox->isChecked();
    options.regex = RegexBox->isChecked();
    return options;
}

tlk::Field TfrmReplace::SearchField() const {
    return InMiscButton->isChecked() ? tlk::Field::Misc : tlk::Field::Text;
}

// Replaces the message before it. Nothing in this class clears the label, so a message stays
// through later edits and showings until the next call; an empty text blanks it.
void TfrmReplace::ShowMessage(const QString &text) {
    MessageLabel->setText(text);
}

// The position counts QString units from 0 in the box's present text: 3 puts the cursor after the
// third. It must come from the text still in that box, or the cursor lands in the wrong place.
void TfrmReplace::ShowPatternError(const QString &text, int position, bool inReplacement) {
    MessageLabel->setText(text);
    QLineEdit *edit = inReplacement ? ReplaceEdit : FindEdit;
    edit->setFocus();
    edit->setCursorPosition(position);
}

// Selects the find text so that typing replaces it; the replace text and the last message are left
// as they were.
void TfrmReplace::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    FindEdit->setFocus();
    FindEdit->selectAll();
}
