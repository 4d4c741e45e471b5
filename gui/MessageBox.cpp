#include "gui/MessageBox.h"

#include "gui/Modal.h"

#include <QMessageBox>
#include <QPushButton>

namespace gui {

namespace {
MessageBoxSeam *activeSeam = nullptr;
}

MessageBoxSeam::MessageBoxSeam() {
    activeSeam = this;
}

MessageBoxSeam::~MessageBoxSeam() {
    if (activeSeam == this) activeSeam = nullptr;
}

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

MsgResult ShowMessage(const Message &message) {
    if (activeSeam != nullptr) {
        MessageBoxSeam &seam = *activeSeam;
        seam.shown.push_back(message);
        if (seam.onShow) seam.onShow(message);
        if (seam.answers_.empty()) return message.defaultButton;
        const MsgResult answer = seam.answers_.front();
        seam.answers_.pop_front();
        return answer;
    }

    // No parent: the box belongs to no window, like the system's own boxes.
    QMessageBox box(
        message.icon == MsgIcon::Error ? QMessageBox::Critical : QMessageBox::Information,
        message.caption, message.text, QMessageBox::NoButton);
    if (message.buttons == MsgButtons::YesNo) {
        QPushButton *yes = box.addButton(QMessageBox::Yes);
        QPushButton *no = box.addButton(QMessageBox::No);
        box.setDefaultButton(message.defaultButton == MsgResult::No ? no : yes);
    } else {
        box.setDefaultButton(box.addButton(QMessageBox::Ok));
        box.setEscapeButton(box.defaultButton());
    }
    box.setWindowModality(Qt::ApplicationModal);
    if (message.topMost) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    ShowModal(box);

    if (message.buttons == MsgButtons::Ok) return MsgResult::Ok;
    return box.clickedButton() == box.button(QMessageBox::Yes) ? MsgResult::Yes : MsgResult::No;
}

}  // namespace gui
