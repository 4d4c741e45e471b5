#pragma once
// A label that gives way: narrower than its text, it cuts the text with "..." and
// shows it whole as its tooltip. Its least width is room for a text of the owner's
// choosing (a few characters unless told), so that a layout can count on that much.
#include <QLabel>

class TElidedLabel : public QLabel {
public:
    explicit TElidedLabel(QWidget *parent) : QLabel(parent) {}

    // The label asks for room for this text at least; empty (the start) for a few
    // characters.
    void SetLeastText(const QString &text);
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
    // Whether the text is cut at the present width.
    bool IsElided() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    // The label's width for text in place of its own.
    int WithText(const QString &text) const;

    QString least_;
};
