#include "app/views/PreviewPane.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QLayout>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QSplitter>

namespace {
QPlainTextEdit *MakeBox(QWidget *parent, const QString &name) {
    auto *box = new QPlainTextEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    // The keys stay with the list: a focused text box would take Ctrl+C (Close),
    // Backspace and Del for itself. Text is still selected and copied by mouse.
    box->setFocusPolicy(Qt::NoFocus);
    // Two lines at least; below that the pane gives way no further.
    const int margins =
        2 * (box->frameWidth() + static_cast<int>(box->document()->documentMargin()));
    box->setMinimumHeight(2 * box->fontMetrics().lineSpacing() + margins);
    return box;
}
}  // namespace

TPreviewPane::TPreviewPane(QAbstractItemView *list, std::function<QString(int row)> text,
                           QWidget *parent)
    : QWidget(parent), list_(list), text_(std::move(text)) {
    setObjectName(QStringLiteral("PreviewPane"));
    TextBox = MakeBox(this, QStringLiteral("Preview1"));
    ReferenceBox = MakeBox(this, QStringLiteral("PreviewReference"));
    ReferenceBox->setVisible(false);
    // Side by side in the order of the list's columns: the text, then the reference.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(TextBox, 1);
    row->addWidget(ReferenceBox, 1);

    QAbstractItemModel *model = list->model();
    const auto refresh = [this] { Refresh(); };
    connect(list->selectionModel(), &QItemSelectionModel::currentChanged, this, refresh);
    connect(model, &QAbstractItemModel::dataChanged, this, refresh);
    connect(model, &QAbstractItemModel::modelReset, this, refresh);
    connect(model, &QAbstractItemModel::layoutChanged, this, refresh);
    connect(model, &QAbstractItemModel::rowsInserted, this, refresh);
    connect(model, &QAbstractItemModel::rowsRemoved, this, refresh);
}

void TPreviewPane::SetReference(std::function<QString(int row)> reference) {
    reference_ = std::move(reference);
    ReferenceBox->setVisible(static_cast<bool>(reference_));
    if (!reference_) ReferenceBox->clear();
    Refresh();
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
    TextBox->setPlainText(valid ? text_(row) : QString());
    if (!reference_) return;
    const QString reference = valid ? reference_(row) : QString();
    // As the entry editor says it.
    ReferenceBox->setPlaceholderText(!valid ? QString()
                                     : reference.isNull()
                                         ? QStringLiteral("(not in the reference)")
                                         : QStringLiteral("(empty in the reference)"));
    ReferenceBox->setPlainText(reference);
}

void TPreviewPane::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    Refresh();
}
