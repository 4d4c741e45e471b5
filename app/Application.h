#pragma once
// Start-up of the editor: the application's settings and its five forms.
class QApplication;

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
