#include "app/window/Application.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <exception>
#include <string>
#ifdef _WIN32
#include <windows.h>
#endif

#include "app/commands/SpellCommands.h"
#include "app/document/TableDocument.h"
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

namespace {

const char SmokeTestOption[] = "--smoke-test";

// The smoke test's verdict, taken in the first turn of whichever event loop runs first:
// the main one when the table opened, or a message box's when something went wrong.
class TSmokeTest {
public:
    void Arm() {
        QTimer::singleShot(0, QApplication::instance(), [this] { Judge(); });
    }
    bool Failed() const { return failed_; }
    int ExitCode() const { return failed_ ? 1 : 0; }

private:
    void Fail(const QString &why) {
        failed_ = true;
        std::fprintf(stderr, "tlkedit: %s\n", why.toLocal8Bit().constData());
    }
    void Judge() {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            const auto *box = qobject_cast<QMessageBox *>(modal);
            Fail(QStringLiteral("a message box showed at start: ") +
                 (box ? box->text() : modal->windowTitle()));
            // Leaves every loop, the box's and the main one alike.
            QApplication::exit(1);
            return;
        }
        if (!frmMain->Document->IsOpen()) Fail(QStringLiteral("no table open"));
        if (!frmMain->isVisible()) Fail(QStringLiteral("the window did not show"));
        frmMain->close();
        if (frmMain->isVisible()) {
            Fail(QStringLiteral("the window did not close"));
            QApplication::exit(1);
        }
    }

    bool failed_ = false;
};

void Print(const std::string &text) {
#ifdef _WIN32
    // A window program has no console of its own: write to the one it was started from.
    if (AttachConsole(ATTACH_PARENT_PROCESS) && !std::freopen("CONOUT$", "w", stdout)) return;
#endif
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

}  // namespace

int AnswerInfoOption(int argc, char *argv[]) {
    if (argc < 2) return -1;
    const std::string option = argv[1];
    if (option == "--version") {
        Print(std::string("tlkedit ") + TLK_VERSION + '\n');
        return 0;
    }
    if (option == "-h" || option == "--help") {
        Print(
            "Usage: tlkedit [FILE]\n"
            "\n"
            "Edits talk tables (\"TLK V3.0\", .tlk): opens FILE in the window, or starts\n"
            "with no table open.\n"
            "\n"
            "Options:\n"
            "  -h, --help                this text\n"
            "  --version                 the version\n"
            "\n"
            "Qt's own options (such as -platform NAME or -style NAME) are taken too.\n"
            "\n"
            "Exit status: 0 (a FILE that cannot be opened is reported in the window).\n");
        return 0;
    }
    return -1;
}

int RunProgram(QApplication &app) {
    QStringList arguments = QApplication::arguments();
    const bool smoke = arguments.size() > 1 && arguments[1] == QLatin1String(SmokeTestOption);
    if (smoke) arguments.removeAt(1);
    TSmokeTest smokeTest;
    try {
        SetUpApplication(app);
        CreateForms();
        frmMain->show();
        if (smoke) smokeTest.Arm();
        // Shown first, so that an error box about the file has the window behind it.
        OpenFromCommandLine(arguments);
        // A smoke test that failed in an error box's loop has left already.
        if (!smoke || !smokeTest.Failed()) app.exec();
    } catch (const std::exception &error) {
        // Only failures of the library itself arrive here; the talk table's own
        // errors are shown by the command that met them.
        gui::ShowMessage(gui::ErrorBox(QString::fromLocal8Bit(error.what())));
    }
    DestroyForms();
    return smoke ? smokeTest.ExitCode() : 0;
}
