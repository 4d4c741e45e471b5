#pragma once
// Under the entry list: the focused entry's whole text with its line breaks, for
// the texts a row cuts short. Read-only; switched on and off from the View menu.
#include <QPlainTextEdit>
#include <functional>

class QAbstractItemView;
class QMainWindow;

class TPreviewPane : public QPlainTextEdit {
public:
    // text gives the whole text of a row of list.
    TPreviewPane(QAbstractItemView *list, std::function<QString(int row)> text,
                 QWidget *parent = nullptr);

    // Puts the pane under the list, in a splitter that takes the list's place: the
    // window's central widget, or the list's spot in its parent's layout.
    void PlaceUnder(QMainWindow *window);
    // Shows the focused row's text (nothing when no row has the focus).
    void Refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QAbstractItemView *list_;
    std::function<QString(int row)> text_;
};
