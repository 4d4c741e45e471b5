#include "app/views/StatusPanels.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>

#include "app/document/TableDocument.h"
#include "app/views/detail/ElidedLabel.h"
#include "tlk/TableDamage.h"

TStatusPanels::TStatusPanels(QStatusBar *bar, TTableDocument &document)
    : QObject(bar), document_(document) {
    Panel0 = new QLabel(bar);
    Panel0->setObjectName(QStringLiteral("Panel0"));
    Panel0->setFixedWidth(100);
    // The count keeps its whole text; the code page and the message give way.
    Panel1 = new QLabel(bar);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    for (QLabel *panel : {Panel0, Panel1}) {
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setIndent(2);
        panel->setFixedHeight(16);  // the bar is 19 high, 3 of them above the panels
    }
    bar->setFixedHeight(19);
    bar->addWidget(Panel0);
    bar->addWidget(Panel1, 1);
    // Panels of their own after the two above.
    PanelModified = new QLabel(bar);
    PanelModified->setObjectName(QStringLiteral("PanelModified"));
    PanelModified->setFixedHeight(16);
    bar->addPermanentWidget(PanelModified);
    codePage_ = new TElidedLabel(bar);
    PanelCodePage = codePage_;
    PanelCodePage->setObjectName(QStringLiteral("PanelCodePage"));
    PanelCodePage->setFixedHeight(16);
    bar->addPermanentWidget(PanelCodePage);
    UseSuggested = new QPushButton(bar);
    UseSuggested->setObjectName(QStringLiteral("UseSuggestedCodePage"));
    UseSuggested->setFixedHeight(16);
    UseSuggested->setFlat(true);
    UseSuggested->setFocusPolicy(Qt::NoFocus);
    UseSuggested->setVisible(false);
    bar->addPermanentWidget(UseSuggested);
    PanelMessage = new TElidedLabel(bar);
    PanelMessage->setObjectName(QStringLiteral("PanelMessage"));
    PanelMessage->setFixedHeight(16);
    PanelMessage->setTextFormat(Qt::PlainText);
    bar->addPermanentWidget(PanelMessage);
    PanelProgress = new QLabel(bar);
    PanelProgress->setObjectName(QStringLiteral("ProgressPanel"));
    PanelProgress->setFixedHeight(16);
    PanelProgress->setTextFormat(Qt::PlainText);
    PanelProgress->setVisible(false);
    bar->addPermanentWidget(PanelProgress);

    connect(UseSuggested, &QPushButton::clicked, this, [this] {
        const QString name = suggested_;
        SuggestCodePage(QString());
        Q_EMIT suggestionTaken(name);
    });
    connect(&document, &TTableDocument::changed, this, [this](const TTableChange &change) {
        if (change.kind != TTableChange::Changed) ShowTotal();
    });
    connect(&document, &TTableDocument::modifiedChanged, this, [this](bool modified) {
        // In a panel of its own: the title keeps exactly the file's path.
        PanelModified->setText(modified ? QStringLiteral("Modified") : QString());
    });
    connect(&document, &TTableDocument::codePageChanged, this, [this] {
        suggested_.clear();
        ShowCodePage();
    });
    connect(&document, &TTableDocument::openChanged, this, [this](bool open) {
        if (!open) SuggestCodePage(QString());
    });
    // A result belongs to the table it was had on.
    connect(&document, &TTableDocument::closed, this, [this] { ShowMessage(QString()); });
    connect(&document, &TTableDocument::opened, this, [this] { ShowMessage(QString()); });
    // The result of the last command no longer holds after an undo or a redo.
    connect(
        &document, &TTableDocument::stepReplayed, this, [this](const QString &step, bool undone) {
            ShowMessage(
                (undone ? QStringLiteral("Undone: %1") : QStringLiteral("Redone: %1")).arg(step));
        });
    // The table reads what its file lacks as zeros, which look like texts of its own:
    // said once, when such a table opens.
    connect(&document, &TTableDocument::opened, this, [this](const QString &path) {
        tlk::TableDamage damage;
        if (tlk::InspectTable(document_.Table(), path.toStdString(), &damage) && damage.Any())
            ShowMessage(
                QString::fromStdString(damage.Describe(QFileInfo(path).fileName().toStdString())));
    });
    ShowTotal();
    ShowCodePage();
}

QString TStatusPanels::Text(int panel) const {
    return panel == 0 ? Panel0->text() : Panel1->text();
}

void TStatusPanels::SetText(int panel, const QString &text) {
    (panel == 0 ? Panel0 : Panel1)->setText(text);
}

void TStatusPanels::ShowMessage(const QString &text) {
    PanelMessage->setText(text);
}

void TStatusPanels::ShowProgress(const QString &text) {
    PanelProgress->setText(text);
    PanelProgress->setVisible(!text.isEmpty());
}

QString TStatusPanels::ProgressText() const {
    return PanelProgress->text();
}

void TStatusPanels::ShowTotal() {
    SetText(1, QStringLiteral("Total entries: %1").arg(document_.Count()));
}

void TStatusPanels::SuggestCodePage(const QString &name) {
    suggested_ = name == document_.PageName() ? QString() : name;
    ShowCodePage();
}

void TStatusPanels::ShowCodePage() {
    const QString page = document_.PageName();
    // The page's name stays whole; a suggestion beside it gives way.
    codePage_->SetLeastText(page);
    if (suggested_.isEmpty()) {
        PanelCodePage->setText(page);
        UseSuggested->setVisible(false);
        return;
    }
    PanelCodePage->setText(QStringLiteral("%1 (looks like %2)").arg(page, suggested_));
    UseSuggested->setText(QStringLiteral("Use %1").arg(suggested_));
    UseSuggested->setVisible(true);
}
