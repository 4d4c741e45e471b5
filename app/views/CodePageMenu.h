#pragma once
// The Code page menu: which single-byte page the table's bytes are shown and typed
// in. Choosing one changes how the bytes read, never the bytes. The choice is
// remembered per file, beside a default page for files opened the first time.
#include <QObject>
#include <QString>

class QAction;
class QActionGroup;
class QMenu;

class TCodePageMenu : public QObject {
    Q_OBJECT
public:
    // Fills menu with the common pages, "Other..." and "Use as default".
    TCodePageMenu(QMenu *menu, QObject *parent);
    // Marks name as the page in use, without announcing a choice.
    void ShowChosen(const QString &name);

Q_SIGNALS:
    void Chosen(const QString &name);
    void DefaultChosen();

private:
    void AskForOther();
    QMenu *menu_;
    QActionGroup *group_;
    QAction *other_;
};

// The settings behind the menu.
QString DefaultCodePage();
void SetDefaultCodePage(const QString &name);
// The page last chosen for the file at path, or empty.
QString RememberedCodePage(const QString &path);
void RememberCodePage(const QString &path, const QString &name);
