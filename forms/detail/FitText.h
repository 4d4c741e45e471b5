#pragma once
// The forms place their controls at given positions and sizes. Those are the least a
// control gets: one whose text needs more width at the font in use takes it, and so
// does a window whose title needs more.
class QWidget;

namespace forms {

// The width control needs to show its whole text: a check box's or label's own hint, a
// push button's caption inside its frame (not the style's least button width).
int TextWidth(const QWidget &control);
// Places control at left, top, at least width wide (more where its text needs it).
void Place(QWidget *control, int left, int top, int width, int height);
// The width window needs for its whole title in a title bar that also holds an icon and
// a close button, in the system's title font, in bold as some desktops draw it.
int TitleWidth(const QWidget &window);

}  // namespace forms
