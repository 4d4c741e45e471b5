#include "app/window/Application.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <exception>

#include "app/commands/SpellCommands.h"
#include "app/window/frmMain.h"
#include "forms/frmAbout.h"
#include "forms/frmEdit.h"
#include "forms/frmFind.h"
#include "forms/frmGoTo.h"
#include "gui/ErrorText.h"
#include "gui/MessageBox.h"
#include "platform/Process.h"

bool TApplication::notify(QObject *receiver, QEvent *event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        gui::ShowErrorText(gui::ErrorText(std::current_exception()));
    }
    return false;
}

void ChoosePlatform() {
    // Under Wine, the desktop platform's own font engines (GDI and DirectWrite, both drawn
    // by Wine) leave glyphs one pixel wide ("!", "I", "¡" at the forms' 11 pixels)
    // blank; Qt's FreeType engine draws them. Windows itself keeps its native engine.
    const QByteArray chosen = qgetenv("QT_QPA_PLATFORM");
    if ((chosen.isEmpty() || chosen == "windows") && platform::RunningUnderWine())
        qputenv("QT_QPA_PLATFORM", "windows:fontengine=freetype");
}

void SetUpApplication(QApplication &app) {
    // The name, not the display name: a display name would be appended to every
    // window title.
    QApplication::setApplicationName(QString::fromLatin1(ProgramTitle));
    app.setWindowIcon(QIcon(QStringLiteral(":/tlkedit/tlkedit.png")));

    // The forms are laid out in pixels for a small 8-point sans serif; take the
    // closest such face the system has.
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Tahoma"),
                      QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Nimbus Sans"), QStringLiteral("Helvetica")});
    font.setPixelSize(11);
    QApplication::setFont(font);
}

void CreateForms() {
    frmMain = new TfrmMain;
    // The main window is each dialog's transient parent: no task-bar entry of its
    // own, never behind the window it belongs to.
    frmAbout = new TfrmAbout(frmMain);
    frmEdit = new TfrmEdit(frmMain);
    // Unknown words underlined in the entry editor, against the entry being edited.
    frmMain->Spelling->Attach(frmEdit->Memo1,
                              [] { return static_cast<std::uint32_t>(frmEdit->EntryIndex); });
    frmGoTo = new TfrmGoTo(frmMain);
    frmFind = new TfrmFind(frmMain);
}

void DestroyForms() {
    delete frmFind;
    frmFind = nullptr;
    delete frmGoTo;
    frmGoTo = nullptr;
    delete frmEdit;
    frmEdit = nullptr;
    delete frmAbout;
    frmAbout = nullptr;
    delete frmMain;
    frmMain = nullptr;
}

void OpenFromCommandLine(const QStringList &arguments) {
    if (arguments.size() < 2 || arguments[1].isEmpty()) return;
    frmMain->OpenFile(arguments[1]);
}

int RunProgram(QApplication &app) {
    try {
        SetUpApplication(app);
        CreateForms();
        frmMain->show();
        // Shown first, so that an error box about the file has the window behind it.
        OpenFromCommandLine(QApplication::arguments());
        app.exec();
    } catch (const std::exception &error) {
        // Only failures of the library itself arrive here; the talk table's own
        // errors are shown by the command that met them.
        gui::ShowMessage(gui::ErrorBox(QString::fromLocal8Bit(error.what())));
    }
    DestroyForms();
    return 0;
}
