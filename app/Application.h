#pragma once
// Start-up of the editor: the application's settings and its five forms.
#include <QApplication>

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

// Creates the forms once, in the order main window, About box, entry editor,
// go-to dialog, find dialog, into frmMain, frmAbout, frmEdit, frmGoTo and frmFind.
void CreateForms();
// Destroys them, last created first.
void DestroyForms();

// The whole program: set up, create the forms, show the main window and run until
// it is closed or Exit is chosen. Returns 0.
int RunProgram(QApplication &app);
