#include "app/views/detail/ElidedLabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

void TElidedLabel::SetLeastText(const QString &text) {
    if (text == least_) return;
    least_ = text;
    updateGeometry();
}

int TElidedLabel::WithText(const QString &text) const {
    // QLabel's own width for its text, with the text's width changed for this one's.
    const QFontMetrics metrics = fontMetrics();
    return QLabel::sizeHint().width() - metrics.horizontalAdvance(QLabel::text()) +
           metrics.horizontalAdvance(text);
}

QSize TElidedLabel::minimumSizeHint() const {
    QSize size = QLabel::minimumSizeHint();
    size.setWidth(least_.isEmpty() ? std::min(size.width(), WithText(QStringLiteral("Mo...")))
                                   : WithText(least_));
    return size;
}

QSize TElidedLabel::sizeHint() const {
    return QLabel::sizeHint().expandedTo(minimumSizeHint());
}

bool TElidedLabel::IsElided() const {
    return width() < QLabel::sizeHint().width();
}

void TElidedLabel::paintEvent(QPaintEvent *event) {
    if (!IsElided()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    // Where QLabel puts the text: inside the frame and the margin, after the indent.
    const int indent = QLabel::indent() >= 0 ? QLabel::indent()
                       : frameWidth() > 0
                           ? fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - margin()
                           : 0;
    const QRect box = contentsRect().adjusted(margin() + indent, margin(), -margin(), -margin());
    painter.drawText(box, static_cast<int>(alignment()),
                     fontMetrics().elidedText(text(), Qt::ElideRight, box.width()));
}

bool TElidedLabel::event(QEvent *event) {
    if (event->type() != QEvent::ToolTip) return QLabel::event(event);
    if (IsElided())
        // As rich text that keeps the text as it is, markup-like or not.
        QToolTip::showText(
            static_cast<QHelpEvent *>(event)->globalPos(),
            QStringLiteral("<p style=\"white-space:pre\">%1</p>").arg(text().toHtmlEscaped()),
            this);
    else
        QToolTip::hideText();
    return true;
}
