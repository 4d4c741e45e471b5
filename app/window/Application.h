#pragma once
// Start-up of the editor: the application's settings and its five forms.
#include <QApplication>
#include <QStringList>

// The application object. An error that escapes an event handler is shown here as
// a last resort instead of ending the program: Qt does not carry exceptions
// through its event loop.
class TApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override;
};

// Title, font and icon of the program.
void SetUpApplication(QApplication &app);
// Before the application is made: the platform it draws with, when not chosen.
void ChoosePlatform();

// Creates the forms once, in the order main window, About box, entry editor,
// go-to dialog, find dialog, into frmMain, frmAbout, frmEdit, frmGoTo and frmFind.
void CreateForms();
// Destroys them, last created first.
void DestroyForms();

// `tlkedit FILE`: opens FILE in the main window as File, Open would. arguments are
// the program's, its own name first; without a file the editor stays empty. Any
// argument after the file is ignored.
void OpenFromCommandLine(const QStringList &arguments);

// `tlkedit --help` and `tlkedit --version`, answered before the application is made, so
// that neither needs a display. Returns the exit code when the first argument was one of
// them, or -1 to start the editor.
int AnswerInfoOption(int argc, char *argv[]);

// The whole program: set up, create the forms, show the main window and run until
// it is closed or Exit is chosen. Returns 0.
// `tlkedit --smoke-test FILE` (left out of the help: it is for checking an installed
// program) opens FILE, shows the window and closes it at once: 0 when the table opened
// with nothing asked, 1 otherwise (a message box shown, or no table), with the reason on
// standard error.
int RunProgram(QApplication &app);
