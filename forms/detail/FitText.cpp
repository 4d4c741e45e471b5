/*
 * Measures how wide a control or a window must be to show its text in the current style and font.
 * Place relies on TextWidth to widen a control beyond its given size, while TitleWidth only
 * returns a number and resizes nothing.
 */
#include "forms/detail/FitText.h"

#include <QAbstractButton>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <algorithm>

namespace forms {

int TextWidth(const QWidget &control) {
    // Asked first, because a push button is a QAbstractButton too and would otherwise get its size
    // hint below.
    if (const auto *button = qobject_cast<const QPushButton *>(&control)) {
        const QStyle *style = control.style();
        const int frame = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &control) +
                          style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &control);
        // The frame counts on both sides: a margin of 6 and a frame of 2 add 16 pixels to the
        // caption.
        return control.fontMetrics().horizontalAdvance(button->text()) + 2 * frame;
    }
    if (qobject_cast<const QAbstractButton *>(&control) != nullptr ||
        qobject_cast<const QLabel *>(&control) != nullptr)
        return control.sizeHint().width();
    // With 0, Place keeps the given width as it is.
    return 0;
}

void Place(QWidget *control, int left, int top, int width, int height) {
    control->setGeometry(left, top, std::max(width, TextWidth(*control)), height);
}

int TitleWidth(const QWidget &window) {
    QStyleOptionTitleBar bar;
    bar.initFrom(&window);
    bar.text = window.windowTitle();
    bar.titleBarFlags = window.windowFlags() | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    const QStyle *style = window.style();
    // What the bar keeps for its frame, icon and button, measured on a wide bar.
    constexpr int Wide = 1000;
    bar.rect = QRect(0, 0, Wide, style->pixelMetric(QStyle::PM_TitleBarHeight, &bar, &window));
    const int label =
        style->subControlRect(QStyle::CC_TitleBar, &bar, QStyle::SC_TitleBarLabel, &window).width();
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    // If the label gets 940 of the 1000 pixels, the other 60 are added to the title's own width.
    return Wide - label + QFontMetrics(font).horizontalAdvance(bar.text);
}

}  // namespace forms
