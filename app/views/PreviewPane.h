#pragma once
// Under the entry list: the focused entry's whole text with its line breaks, for
// the texts a row cuts short, and beside it the reference's text of the entry while a
// reference is open. Read-only; switched on and off from the View menu.
#include <QWidget>
#include <functional>

class QAbstractItemView;
class QMainWindow;
class QPlainTextEdit;

class TPreviewPane : public QWidget {
public:
    // text gives the whole text of a row of list.
    TPreviewPane(QAbstractItemView *list, std::function<QString(int row)> text,
                 QWidget *parent = nullptr);

    // The table's text, and the reference's (hidden while no reference is open).
    QPlainTextEdit *TextBox = nullptr;
    QPlainTextEdit *ReferenceBox = nullptr;

    // reference gives the reference's text of a row: a null string where the reference
    // has no such entry, an empty one where its text is empty; null while no reference
    // is open.
    void SetReference(std::function<QString(int row)> reference);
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
    std::function<QString(int row)> reference_;
};
