#include "gui/MessageBox.h"

#include "gui/Modal.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

namespace gui {

Message QuestionBox(const QString &text, MsgResult defaultButton) {
    Message m;
    m.text = text;
    m.caption = QStringLiteral("Message");
    m.icon = MsgIcon::Information;
    m.buttons = MsgButtons::YesNo;
    m.defaultButton = defaultButton;
    return m;
}

Message ErrorBox(const QString &text, bool topMost) {
    Message m;
    m.text = text;
    m.caption = QStringLiteral("Error");
    m.icon = MsgIcon::Error;
    m.topMost = topMost;
    return m;
}

namespace {
// A question must be answered: Escape and the window's close button, which a plain
// box would take as its No, do nothing here.
class AnswerBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;
    bool mustAnswer = false;

protected:
    void keyPressEvent(QKeyEvent *event) override {
        if (mustAnswer && event->matches(QKeySequence::Cancel)) return;
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent *event) override {
        if (mustAnswer && clickedButton() == nullptr) {
            event->ignore();
            return;
        }
        QMessageBox::closeEvent(event);
    }
};

// Widens the box so that its caption shows whole: the window manager would cut a
// long caption over a short text ("S…" for "String not found!").
void FitCaption(QMessageBox &box) {
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (grid == nullptr) return;
    QFont titleFont = box.font();
    titleFont.setBold(true);
    // Room for the caption, the window's own buttons and its icon.
    const int width = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + 120;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}
}  // namespace

MsgResult ShowMessage(const Message &message) {
    if (MessageBoxSeam *activeSeam = MessageBoxSeam::Active()) {
        MessageBoxSeam &seam = *activeSeam;
        seam.shown.push_back(message);
        if (seam.onShow) seam.onShow(message);
        if (seam.answers_.empty()) return message.defaultButton;
        const MsgResult answer = seam.answers_.front();
        seam.answers_.pop_front();
        return answer;
    }

    // No parent: the box belongs to no window, like the system's own boxes.
    AnswerBox box(message.icon == MsgIcon::Error ? QMessageBox::Critical : QMessageBox::Information,
                  message.caption, message.text, QMessageBox::NoButton);
    // What the box says is the program's or the user's text, never markup.
    box.setTextFormat(Qt::PlainText);
    if (message.buttons == MsgButtons::YesNo) {
        QPushButton *yes = box.addButton(QMessageBox::Yes);
        QPushButton *no = box.addButton(QMessageBox::No);
        box.setDefaultButton(message.defaultButton == MsgResult::No ? no : yes);
        box.mustAnswer = true;
    } else {
        box.setDefaultButton(box.addButton(QMessageBox::Ok));
        box.setEscapeButton(box.defaultButton());
    }
    box.setWindowModality(Qt::ApplicationModal);
    if (message.topMost) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // After the modality, which resets the flags: a question offers no close button.
    if (box.mustAnswer)
        box.setWindowFlags((box.windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint) &
                           ~Qt::WindowCloseButtonHint);
    FitCaption(box);
    ShowModal(box);

    if (message.buttons == MsgButtons::Ok) return MsgResult::Ok;
    return box.clickedButton() == box.button(QMessageBox::Yes) ? MsgResult::Yes : MsgResult::No;
}

}  // namespace gui
