#pragma once
// A form that sees every key before its focused control does, without taking it
// away from that control.
#include <QObject>
#include <QPointer>
#include <functional>

class QKeyEvent;
class QWidget;

namespace gui {

class KeyPreview : public QObject {
public:
    using Handler = std::function<void(QKeyEvent *)>;

    // Watches form and every widget inside it at the time of the call.
    KeyPreview(QWidget *form, Handler handler);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Handler handler_;
    // A key that a control leaves unused travels up to its parents as the same
    // event; the form sees it only once, at its first receiver.
    const QEvent *lastEvent_ = nullptr;
    QPointer<QObject> lastReceiver_;
};

}  // namespace gui
