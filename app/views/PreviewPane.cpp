#include "app/views/PreviewPane.h"

#include <QAbstractItemView>
#include <QLayout>
#include <QMainWindow>
#include <QSplitter>

TPreviewPane::TPreviewPane(QAbstractItemView *list, std::function<QString(int row)> text,
                           QWidget *parent)
    : QPlainTextEdit(parent), list_(list), text_(std::move(text)) {
    setObjectName(QStringLiteral("Preview1"));
    setReadOnly(true);
    // The keys stay with the list: a focused text box would take Ctrl+C (Close),
    // Backspace and Del for itself. Text is still selected and copied by mouse.
    setFocusPolicy(Qt::NoFocus);
    setMinimumHeight(40);
    QAbstractItemModel *model = list->model();
    const auto refresh = [this] { Refresh(); };
    connect(list->selectionModel(), &QItemSelectionModel::currentChanged, this, refresh);
    connect(model, &QAbstractItemModel::dataChanged, this, refresh);
    connect(model, &QAbstractItemModel::modelReset, this, refresh);
    connect(model, &QAbstractItemModel::layoutChanged, this, refresh);
    connect(model, &QAbstractItemModel::rowsInserted, this, refresh);
    connect(model, &QAbstractItemModel::rowsRemoved, this, refresh);
}

void TPreviewPane::PlaceUnder(QMainWindow *window) {
    auto *splitter = new QSplitter(Qt::Vertical);
    splitter->setObjectName(QStringLiteral("PreviewSplitter"));
    splitter->setChildrenCollapsible(false);
    if (window->centralWidget() == list_) {
        window->takeCentralWidget();
        window->setCentralWidget(splitter);
    } else if (QWidget *holder = list_->parentWidget(); holder && holder->layout()) {
        // The layout hands back the list's old item, which is ours to delete.
        delete holder->layout()->replaceWidget(list_, splitter);
    }
    splitter->addWidget(list_);
    splitter->addWidget(this);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    splitter->setSizes({300, 100});
}

void TPreviewPane::Refresh() {
    // Hidden, it reads nothing; showing it brings it up to date.
    if (isHidden()) return;
    const int row = list_->currentIndex().row();
    const bool valid = row >= 0 && row < list_->model()->rowCount();
    setPlainText(valid ? text_(row) : QString());
}

void TPreviewPane::showEvent(QShowEvent *event) {
    QPlainTextEdit::showEvent(event);
    Refresh();
}
