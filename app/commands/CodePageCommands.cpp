#include "app/commands/CodePageCommands.h"

#include "app/document/TableDocument.h"
#include "app/views/CodePageMenu.h"
#include "app/views/StatusPanels.h"
#include "gui/MessageBox.h"
#include "tlk/CodePageGuess.h"

TCodePageCommands::TCodePageCommands(TTableDocument &document, QMenu *menu, TStatusPanels &status,
                                     QObject *parent)
    : QObject(parent), document_(document), status_(status) {
    Menu = new TCodePageMenu(menu, this);
    connect(Menu, &TCodePageMenu::Chosen, this,
            [this](const QString &name) { ChooseCodePage(name); });
    connect(Menu, &TCodePageMenu::DefaultChosen, this,
            [this] { SetDefaultCodePage(document_.PageName()); });
    connect(&document, &TTableDocument::codePageChanged, Menu, &TCodePageMenu::ShowChosen);
    connect(&document, &TTableDocument::opened, this, &TCodePageCommands::PageForOpened);
    connect(&document, &TTableDocument::saved, this, [this](const QString &path) {
        if (chosen_ && !path.isEmpty()) RememberCodePage(path, document_.PageName());
    });
    connect(&status, &TStatusPanels::suggestionTaken, this,
            [this](const QString &name) { ChooseCodePage(name); });
    if (!UseCodePage(DefaultCodePage())) UseCodePage(QStringLiteral("windows-1252"));
}

bool TCodePageCommands::UseCodePage(const QString &name) {
    if (document_.SetCodePage(name)) {
        // Chosen again (through Other..., say): the menu marks it once more.
        Menu->ShowChosen(document_.PageName());
        return true;
    }
    gui::ShowMessage(
        gui::ErrorBox(QStringLiteral("\"%1\" is not a single-byte code page.").arg(name)));
    Menu->ShowChosen(document_.PageName());
    return false;
}

void TCodePageCommands::ChooseCodePage(const QString &name) {
    if (!UseCodePage(name)) return;
    chosen_ = true;
    const QString path = document_.FilePath();
    if (!path.isEmpty()) RememberCodePage(path, name);
}

void TCodePageCommands::PageForOpened(const QString &path) {
    // The bytes themselves are never changed.
    const QString remembered = RememberedCodePage(path);
    chosen_ = !remembered.isEmpty() && UseCodePage(remembered);
    if (chosen_) return;
    UseCodePage(DefaultCodePage());
    status_.SuggestCodePage(QString::fromStdString(tlk::SuggestCodePage(document_.Table())));
}
