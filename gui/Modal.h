#pragma once
// Shows a dialog modally and afterwards gives the activation back to returnTo, or
// to the window that had it: the dialogs belong to no window that the system
// would return to by itself.
class QDialog;
class QWidget;

namespace gui {

int ShowModal(QDialog &dialog, QWidget *returnTo = nullptr);

}  // namespace gui
