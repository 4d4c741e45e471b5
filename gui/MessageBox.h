#pragma once
// The program's message boxes: plain boxes without an owner window, each blocking
// the whole program until answered. Every box goes through ShowMessage, so a test
// can answer them and read what was shown.
#include <QString>
#include <deque>
#include <functional>
#include <vector>

#include "gui/Seam.h"

namespace gui {

enum class MsgIcon { Information, Error };
enum class MsgButtons { Ok, YesNo };
enum class MsgResult { Ok, Yes, No };

struct Message {
    QString text;
    QString caption;
    MsgIcon icon = MsgIcon::Information;
    MsgButtons buttons = MsgButtons::Ok;
    MsgResult defaultButton = MsgResult::Ok;
    bool topMost = false;  // stays above other windows
};

MsgResult ShowMessage(const Message &message);

// The boxes the commands show.
Message QuestionBox(const QString &text, MsgResult defaultButton);
Message ErrorBox(const QString &text, bool topMost = false);

// While one exists, no box appears: each is recorded and answered from the queue,
// or with its default button when the queue is empty.
class MessageBoxSeam : public Seam<MessageBoxSeam> {
public:
    void QueueAnswer(MsgResult answer) { answers_.push_back(answer); }
    std::size_t PendingAnswers() const { return answers_.size(); }

    std::vector<Message> shown;
    // Runs as each box would appear, before it is answered.
    std::function<void(const Message &)> onShow;

private:
    friend MsgResult ShowMessage(const Message &message);
    std::deque<MsgResult> answers_;
};

}  // namespace gui
