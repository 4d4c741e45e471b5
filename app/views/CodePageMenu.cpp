/*
 * Fills a menu with single-byte code pages and keeps the chosen names in the settings store. A
 * pick in the menu only emits a signal: nothing here stores it or moves the menu's state to match,
 * so the receiver calls the storing functions and ShowChosen itself. The free functions at the end
 * share no state with the menu; each opens the store for one read or write.
 */
#include "app/views/CodePageMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QInputDialog>
#include <QMenu>
#include <QSettings>

#include "app/services/Settings.h"

#include "platform/CodePage.h"
#include "platform/CodePageSource.h"

namespace {
struct Page {
    const char *name;
    const char *script;
};
constexpr Page CommonPages[] = {
    {"windows-1250", "Central European"}, {"windows-1251", "Cyrillic"},
    {"windows-1252", "Western European"}, {"windows-1253", "Greek"},
    {"windows-1254", "Turkish"},          {"windows-1255", "Hebrew"},
    {"windows-1256", "Arabic"},           {"windows-1257", "Baltic"},
    {"windows-1258", "Vietnamese"},
};

}  // namespace

TCodePageMenu::TCodePageMenu(QMenu *menu, QObject *parent)
    : QObject(parent), menu_(menu), group_(new QActionGroup(this)) {
    group_->setExclusive(true);
    for (const Page &page : CommonPages) {
        QAction *action = menu->addAction(
            QStringLiteral("%1 (%2)").arg(QLatin1String(page.name), QLatin1String(page.script)));
        action->setObjectName(QLatin1String(page.name));
        action->setData(QLatin1String(page.name));
        action->setCheckable(true);
        group_->addAction(action);
        // Bound to triggered, not toggled: setChecked in ShowChosen does not emit triggered, so
        // marking a page cannot come back as a choice.
        connect(action, &QAction::triggered, this,
                [this, action] { Q_EMIT Chosen(action->data().toString()); });
    }
    other_ = menu->addAction(QStringLiteral("Other..."));
    other_->setObjectName(QStringLiteral("OtherCodePage"));
    other_->setCheckable(true);
    group_->addAction(other_);
    connect(other_, &QAction::triggered, this, [this] { AskForOther(); });
    menu->addSeparator();
    QAction *makeDefault = menu->addAction(QStringLiteral("Use as default for new files"));
    makeDefault->setObjectName(QStringLiteral("DefaultCodePage"));
    connect(makeDefault, &QAction::triggered, this, [this] { Q_EMIT DefaultChosen(); });
}

void TCodePageMenu::ShowChosen(const QString &name) {
    for (QAction *action : group_->actions()) {
        // Exact, case-sensitive match. "Other..." is left out because it carries no data, which
        // would read as an empty name.
        if (action != other_ && action->data().toString() == name) {
            action->setChecked(true);
            other_->setText(QStringLiteral("Other..."));
            return;
        }
    }
    // A page outside the common ones shows in the item's own text: "ibm866" gives "Other
    // (ibm866)...".
    other_->setChecked(true);
    other_->setText(QStringLiteral("Other (%1)...").arg(name));
}

void TCodePageMenu::AskForOther() {
    bool ok = false;
    const QString name = QInputDialog::getText(
        menu_->parentWidget(), QStringLiteral("Code page"),
        QStringLiteral("Name of a single-byte code page (for example ibm866 or iso-8859-5):"),
        QLineEdit::Normal, QString(), &ok);
    // A blank name counts as no answer; " ibm866 " is announced as "ibm866".
    if (ok && !name.trimmed().isEmpty()) Q_EMIT Chosen(name.trimmed());
}

// The system's page is only the fallback while no default is stored; it is not written back.
QString DefaultCodePage() {
    return settings::Open()
        ->value(QStringLiteral("DefaultCodePage"),
                QString::fromStdString(platform::SystemPageName()))
        .toString();
}

void SetDefaultCodePage(const QString &name) {
    settings::Open()->setValue(QStringLiteral("DefaultCodePage"), name);
}

QString RememberedCodePage(const QString &path) {
    // An absent key yields an invalid QVariant, whose toString() is empty.
    return settings::Open()->value(settings::FileKey(QStringLiteral("CodePages"), path)).toString();
}

void RememberCodePage(const QString &path, const QString &name) {
    settings::Open()->setValue(settings::FileKey(QStringLiteral("CodePages"), path), name);
}
