/*
 * Edits one entry's name, text and numbers, with an optional reference above the text and an
 * optional list of findings below it. Values are put in before the dialog is shown; showEvent then
 * fills the optional boxes, sizes the window and calls FormActivate for the rest. Each change of
 * name or text asks FindingsOf again. When an optional box comes or goes, ArrangeExtras changes
 * the window's height and LayOut places the controls for the size at hand. Ok closes the dialog
 * only if the code page can hold both name and text.
 */
#include "forms/frmEdit.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <algorithm>

#include "forms/detail/FitText.h"
#include "gui/CodePageText.h"
#include "gui/Convert.h"
#include "gui/KeyPreview.h"
#include "gui/MessageBox.h"

TfrmEdit *frmEdit = nullptr;

namespace {
// Design size of the client area; the memo grows with the window, the buttons stay
// at the bottom left.
constexpr int DesignWidth = 522;
constexpr int DesignHeight = 323;
// What the reference box (its caption and about five lines) and the findings list
// (about five findings) add to the height.
constexpr int ReferenceHeight = 104;
constexpr int FindingsHeight = 84;

QLabel *MakeLabel(QWidget *parent, const QString &text, int left, int top) {
    auto *label = new QLabel(text, parent);
    label->move(left, top);
    label->adjustSize();
    return label;
}

// True when text holds a character the code page cannot; *unmapped names it.
bool FindUnmapped(const platform::CodePage &page, const QString &text, char32_t *unmapped) {
    // The converted bytes are dropped: only whether the conversion succeeds matters here.
    QByteArray bytes;
    return !gui::FromQString(page, text, &bytes, unmapped);
}
}  // namespace

TfrmEdit::TfrmEdit(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmEdit"));
    setWindowTitle(QStringLiteral("frmEdit"));
    resize(DesignWidth, DesignHeight);
    setMinimumSize(DesignWidth, DesignHeight);

    Edit1 = new QLineEdit(this);
    Edit1->setGeometry(8, 24, 169, 21);
    // A QLineEdit takes 32767 characters unless told otherwise, which would cut a longer name.
    Edit1->setMaxLength(INT_MAX);
    Label1 = MakeLabel(this, QStringLiteral("Misc. name"), 8, 8);
    Text = MakeLabel(this, QStringLiteral("Text"), 8, 56);
    Button1 = new QPushButton(QStringLiteral("Ok"), this);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Label2 = MakeLabel(this, QString(), 40, 56);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the next control, so it types no tab character into the text.
    Memo1->setTabChangesFocus(true);

    GroupBox1 = new QGroupBox(
        QStringLiteral("Do not modify this values, if you not understand what you do!"), this);
    GroupBox1->setGeometry(186, 5, 329, 49);
    QPalette warning = GroupBox1->palette();
    warning.setColor(QPalette::WindowText, Qt::red);
    warning.setColor(QPalette::Text, Qt::red);
    GroupBox1->setPalette(warning);
    Edit2 = new QLineEdit(GroupBox1);
    Edit2->setGeometry(40, 20, 121, 21);
    // The user cannot type here, so this text changes only through setText.
    Edit2->setEnabled(false);
    Label3 = MakeLabel(GroupBox1, QStringLiteral("Unk1"), 8, 28);
    Label4 = MakeLabel(GroupBox1, QStringLiteral("Unk2"), 168, 28);
    Edit3 = new QLineEdit(GroupBox1);
    Edit3->setGeometry(200, 20, 121, 21);
    // Only the caption is red: the controls inside get the normal colours back.
    QPalette normal = palette();
    // Setting a role to the colour it already has marks it as chosen for this palette. Without
    // that mark the controls would inherit the red from the group box.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text})
        normal.setColor(role, normal.color(role));
    // Has to run after the controls inside are made, since findChildren returns only those that
    // exist by now.
    for (QWidget *inside : GroupBox1->findChildren<QWidget *>()) inside->setPalette(normal);

    CheckBox1 = new QCheckBox(QStringLiteral("Advanced"), this);

    // The reference and the findings are for reading and copying: reached by a click,
    // they stay out of the keyboard's way through the dialog.
    ReferenceLabel = MakeLabel(this, QStringLiteral("Reference"), 8, 56);
    ReferenceLabel->setObjectName(QStringLiteral("ReferenceLabel"));
    ReferenceMemo = new QPlainTextEdit(this);
    ReferenceMemo->setObjectName(QStringLiteral("ReferenceMemo"));
    ReferenceMemo->setReadOnly(true);
    ReferenceMemo->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                           Qt::TextSelectableByKeyboard);
    ReferenceMemo->setFocusPolicy(Qt::ClickFocus);
    QPalette readOnly = ReferenceMemo->palette();
    // Drawn on the window's own colour, the box looks unlike the memo that can be edited.
    readOnly.setColor(QPalette::Base, readOnly.color(QPalette::Window));
    ReferenceMemo->setPalette(readOnly);
    for (QWidget *part :
         {static_cast<QWidget *>(ReferenceLabel), static_cast<QWidget *>(ReferenceMemo)})
        part->setVisible(false);

    FindingsList = new QListWidget(this);
    FindingsList->setObjectName(QStringLiteral("FindingsList"));
    FindingsList->setFocusPolicy(Qt::ClickFocus);
    // A long finding wraps rather than being cut off.
    FindingsList->setWordWrap(true);
    FindingsList->setTextElideMode(Qt::ElideNone);
    FindingsList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Hidden explicitly, because LayOut and ArrangeExtras ask isVisibleTo(this), which counts a
    // child as visible when merely the dialog itself is not shown yet.
    FindingsList->setVisible(false);
    // The list's own actions, added below, make up its context menu.
    FindingsList->setContextMenuPolicy(Qt::ActionsContextMenu);
    for (const bool ignore : {true, false}) {
        auto *action = new QAction(ignore ? QStringLiteral("Ignore these findings")
                                          : QStringLiteral("Do not ignore this entry's findings"),
                                   FindingsList);
        action->setObjectName(ignore ? QStringLiteral("IgnoreEntryFindings")
                                     : QStringLiteral("UnignoreEntryFindings"));
        connect(action, &QAction::triggered, this, [this, ignore] {
            // Without a callback the menu entries are still there but do nothing.
            if (!IgnoreFindings) return;
            IgnoreFindings(GetEntryText(), GetMiscName(), ignore);
            // Asks for the findings again, since ignoring them may change what is to be shown.
            ShowFindings();
        });
        FindingsList->addAction(action);
    }

    Edit1->setObjectName(QStringLiteral("Edit1"));
    Label1->setObjectName(QStringLiteral("Label1"));
    Text->setObjectName(QStringLiteral("Text"));
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2->setObjectName(QStringLiteral("Button2"));
    Label2->setObjectName(QStringLiteral("Label2"));
    Memo1->setObjectName(QStringLiteral("Memo1"));
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Label3->setObjectName(QStringLiteral("Label3"));
    Label4->setObjectName(QStringLiteral("Label4"));
    Edit3->setObjectName(QStringLiteral("Edit3"));
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));

    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a line edit
    // would then press one of them. eventFilter gives Enter back to the button that has the focus.
    for (QPushButton *button : {Button1, Button2}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    setTabOrder(Edit1, Memo1);
    setTabOrder(Memo1, Button1);
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Edit3);
    setTabOrder(Edit3, CheckBox1);

    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Memo1, &QPlainTextEdit::textChanged, this, [this] { Memo1Change(); });
    // FindingsOf gets the name as well as the text, so a new name can change the findings too.
    connect(Edit1, &QLineEdit::textChanged, this, [this] { ShowFindings(); });
    connect(Edit2, &QLineEdit::textChanged, this, [this] { Edit2Change(); });
    connect(Edit3, &QLineEdit::textChanged, this, [this] { Edit3Change(); });
    // The clicked signal comes from a click and not from setChecked, so ticking the box from code
    // would leave the group as it is.
    connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
    new gui::KeyPreview(this, [this](QKeyEvent *key) { FormKeyDown(key); });
    for (QObject *watched : {static_cast<QObject *>(Memo1), static_cast<QObject *>(Button1),
                             static_cast<QObject *>(Button2)})
        watched->installEventFilter(this);

    // Memo1, the two buttons and the optional boxes have no position until this call.
    LayOut();
    FormCreate();
}

QString TfrmEdit::GetMiscName() const {
    return Edit1->text();
}

void TfrmEdit::SetMiscName(const QString &name) {
    Edit1->setText(name);
}

QString TfrmEdit::GetEntryText() const {
    // The raw text: plain-text export would turn a no-break space into a blank.
    QString text = Memo1->document()->toRawText();
    // The raw text parts its blocks with U+2029, so two lines "a" and "b" come out as "a\nb".
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    // A line separator can still arrive by pasting; it is a line break too.
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

void TfrmEdit::SetEntryText(const QString &text) {
    QString lines = text;
    // CR LF goes first: if lone CRs were replaced before it, each CR LF would become two line
    // breaks. "a\r\nb\rc" gives three lines, and GetEntryText returns them as "a\nb\nc".
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // This fires textChanged, so Memo1Change counts the lines and refreshes the findings even
    // before the dialog is shown.
    Memo1->setPlainText(lines);
}

// A block's length includes its separator, so an empty block has length 1. "a\nb\n" has three
// blocks and counts as 2 lines; an empty text has one block and counts as 0.
int TfrmEdit::LineCount() const {
    const QTextDocument *doc = Memo1->document();
    int lines = doc->blockCount();
    if (doc->lastBlock().length() <= 1) --lines;  // an empty last line
    return lines;
}

QString UnstorableCharacterText(char32_t character) {
    return QStringLiteral(
               "The character %1 cannot be stored in this talk table.\n"
               "Replace it, or press Cancel to leave the entry unchanged.")
        .arg(gui::DescribeCharacter(character));
}

void TfrmEdit::Button1Click() {
    // A character the table's code page cannot hold would be lost on the way in:
    // say which one and keep the dialog open.
    char32_t unmapped = 0;
    // With no Page set, the texts are checked against the active code page.
    const platform::CodePage &page = Page != nullptr ? *Page : platform::CodePage::Active();
    // The name is checked first and the text only if the name passes, so the message names a
    // character from the first of the two that fails.
    if (FindUnmapped(page, GetMiscName(), &unmapped) ||
        FindUnmapped(page, GetEntryText(), &unmapped)) {
        gui::ShowMessage(gui::ErrorBox(UnstorableCharacterText(unmapped)));
        return;
    }
    done(QDialog::Accepted);
}

void TfrmEdit::Button2Click() {
    done(QDialog::Rejected);
}

// Sees the keys of Memo1 and the two buttons before they do. Returning true keeps a key from the
// control; the rest go on as usual.
bool TfrmEdit::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // Key_Return is the main key, Key_Enter the one on the number pad.
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (enter && watched == Memo1 && (key->modifiers() & Qt::ShiftModifier)) {
        // Shift+Enter would insert a line separator, which no code page holds and the
        // line count misses: it starts a new line like Enter.
        Memo1->textCursor().insertBlock();
        // Passed on, the key would make the memo insert its line separator as well.
        return true;
    }
    if (enter && (watched == Button1 || watched == Button2)) {
        // A focused button takes Enter, though neither is the dialog's default.
        static_cast<QPushButton *>(watched)->click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmEdit::showEvent(QShowEvent *event) {
    // Sized for what it shows before it is placed.
    ShowReference();
    // Comes before the centring below, because showing or hiding the list changes the height.
    ShowFindings();
    // Centred on the desktop the first time; later showings keep where the user left it.
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!placed_ && screen != nullptr) {
        placed_ = true;
        const QRect desk = screen->geometry();
        // On a 1920 by 1080 screen the centre is (959, 539), so a frame of 522 by 323 goes to
        // (698, 378).
        move(desk.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
    }
    QDialog::showEvent(event);
    // Runs at every showing, so the title and both number fields follow the values set since the
    // last one.
    FormActivate();
}

void TfrmEdit::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    LayOut();
}

// Keeps the distances to the right and bottom edges that the design size has: at a width of 522
// the memo is 522 - 17 = 505 wide, at 800 it is 783. It never resizes the dialog itself, so
// resizeEvent can call it without starting a loop.
void TfrmEdit::LayOut() {
    const int w = width();
    const int h = height();
    const int above = ReferenceMemo->isVisibleTo(this) ? ReferenceHeight : 0;
    const int below = FindingsList->isVisibleTo(this) ? FindingsHeight : 0;
    ReferenceMemo->setGeometry(8, 72, w - (DesignWidth - 505), ReferenceHeight - 20);
    Text->move(8, 56 + above);
    Label2->move(40, 56 + above);
    // The design height of 323 gives 323 - 129 = 194. With both optional boxes and a height of 511
    // it is 511 - 129 - 104 - 84, again 194. A lower window still leaves the memo 40.
    Memo1->setGeometry(8, 72 + above, w - (DesignWidth - 505),
                       std::max(40, h - (DesignHeight - 194) - above - below));
    // Hangs on the memo's real bottom edge, so it has to be placed after the memo. bottom() is the
    // memo's last pixel row, so 5 more leaves four rows free.
    FindingsList->setGeometry(8, Memo1->geometry().bottom() + 5, w - (DesignWidth - 505),
                              FindingsHeight - 4);
    Button1->setGeometry(24, h - (DesignHeight - 281), 75, 25);
    Button2->setGeometry(128, h - (DesignHeight - 281), 75, 25);
    // The width of 73 is a minimum: Place widens the box if its caption needs more in the current
    // font.
    forms::Place(CheckBox1, 232, h - (DesignHeight - 280), 73, 17);
}

// Changes the height only by the difference between what the optional boxes need now and extra_,
// what they needed last time, so a height the user has chosen is carried along. With the findings
// shown at a height of 407, adding the reference gives 407 + 188 - 84 = 511.
void TfrmEdit::ArrangeExtras() {
    const int extra = (ReferenceMemo->isVisibleTo(this) ? ReferenceHeight : 0) +
                      (FindingsList->isVisibleTo(this) ? FindingsHeight : 0);
    // ShowFindings comes here on each keystroke; while the same boxes are shown, the window's
    // height is left alone.
    if (extra != extra_) {
        // The target first: a larger minimum alone already makes the dialog taller.
        int target = height() + extra - extra_;
        // Window and frame together should fit the part of the screen that task bars leave free.
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            target = std::min(target, screen->availableGeometry().height() -
                                          (frameGeometry().height() - height()));
        // Applied after the screen's limit and so stronger than it: the controls keep their room
        // even on a low screen.
        target = std::max(target, DesignHeight + extra);
        extra_ = extra;
        // Has to come before the resize: when a box goes away, the old, larger minimum would keep
        // the dialog from shrinking.
        setMinimumHeight(DesignHeight + extra);
        resize(width(), target);
    }
    // Needed besides the call in resizeEvent: if the size stays the same no resize event comes,
    // yet the boxes shown may have changed.
    LayOut();
}

// Reference has three states: no value hides the box, a null string means that the reference lacks
// the entry, and an empty one that its text there is empty.
void TfrmEdit::ShowReference() {
    const bool shown = Reference.has_value();
    ReferenceLabel->setVisible(shown);
    ReferenceMemo->setVisible(shown);
    if (shown) {
        QString lines = *Reference;
        lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        ReferenceMemo->setPlainText(lines);
        // A placeholder shows only while the memo is empty, so it can be set for any reference.
        ReferenceMemo->setPlaceholderText(Reference->isNull()
                                              ? QStringLiteral("(not in the reference)")
                                              : QStringLiteral("(empty in the reference)"));
    } else {
        ReferenceMemo->clear();
    }
    ArrangeExtras();
}

// No callback, or no value from it, hides the list. An empty list of findings keeps it open with a
// single line saying so.
void TfrmEdit::ShowFindings() {
    const std::optional<QStringList> findings =
        FindingsOf ? FindingsOf(GetEntryText(), GetMiscName()) : std::nullopt;
    // Comes before the comparison below, because ShownFindings reads the rows only of a list that
    // is visible.
    FindingsList->setVisible(findings.has_value());
    if (findings) {
        const QStringList lines =
            findings->isEmpty() ? QStringList{QStringLiteral("No findings.")} : *findings;
        // Rebuilt only when they change: a keystroke keeps where the list is scrolled.
        if (lines != ShownFindings()) {
            FindingsList->clear();
            for (const QString &line : lines) {
                // Made with the list as its parent, the item is appended to it and owned by it;
                // clear() deletes it.
                auto *item = new QListWidgetItem(line, FindingsList);
                item->setToolTip(line);
                // The line that says there are no findings is not one itself, so it cannot be
                // selected.
                if (findings->isEmpty()) item->setFlags(Qt::ItemIsEnabled);
            }
        }
    }
    // Called when the list is hidden too, so that the window gives its height back.
    ArrangeExtras();
}

QStringList TfrmEdit::ShownFindings() const {
    QStringList lines;
    // Hiding the list does not clear it, so without this test the rows of an earlier showing would
    // be returned.
    if (!FindingsList->isVisibleTo(this)) return lines;
    for (int row = 0; row < FindingsList->count(); ++row) lines << FindingsList->item(row)->text();
    return lines;
}

void TfrmEdit::FormActivate() {
    setWindowTitle(QStringLiteral("Entry %1").arg(EntryIndex));
    Label2->setText(QStringLiteral("(Total lines: %1)").arg(LineCount()));
    // The label does not grow with its text by itself; without this a longer count could be cut
    // off.
    Label2->adjustSize();
    // If this changes the text, Edit2Change runs and parses the number back into Unk1Value.
    Edit2->setText(QString::number(Unk1Value));
    Edit3->setText(QString::number(Unk2Value));
    Memo1->setFocus();
}

void TfrmEdit::Memo1Change() {
    Label2->setText(QStringLiteral("(Total lines: %1)").arg(LineCount()));
    Label2->adjustSize();
    ShowFindings();
}

void TfrmEdit::Edit2Change() {
    try {
        // Runs at every change of the text. A failed conversion throws before the assignment, so
        // Unk1Value still holds the last number that could be read, and the handler can put it
        // back.
        Unk1Value = gui::StrToInt(Edit2->text());
    } catch (const gui::EConvertError &) {
        gui::ShowMessage(gui::ErrorBox(QStringLiteral("Invalid number!")));
        Edit2->setText(QString::number(Unk1Value));
        Edit2->selectAll();
    }
}

void TfrmEdit::Edit3Change() {
    try {
        // Works as in Edit2Change, but here the user does the typing, so Unk2Value follows each
        // keystroke that leaves a readable number.
        Unk2Value = gui::StrToInt(Edit3->text());
    } catch (const gui::EConvertError &) {
        gui::ShowMessage(gui::ErrorBox(QStringLiteral("Invalid number!")));
        Edit3->setText(QString::number(Unk2Value));
        // With the restored number selected, the next key typed replaces it.
        Edit3->selectAll();
    }
}

void TfrmEdit::FormKeyDown(QKeyEvent *key) {
    // Ends the dialog with the same result as Cancel; keys reach this through the KeyPreview made
    // in the constructor.
    if (key->key() == Qt::Key_Escape) done(QDialog::Rejected);
}

void TfrmEdit::FormCreate() {
    GroupBox1->hide();
}

void TfrmEdit::CheckBox1Click() {
    // Goes by AdvancedShown and not by the tick of the box, so code that shows or hides the group
    // elsewhere has to keep the flag in step.
    if (!AdvancedShown) {
        GroupBox1->show();
        AdvancedShown = true;
    } else {
        GroupBox1->hide();
        AdvancedShown = false;
    }
}
