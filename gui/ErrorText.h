#pragma once
// The one place where an error thrown by the core (or by the library) becomes the text
// a user reads, and the guard every command runs its table calls under: no error may
// leave a Qt event handler, which would end the program.
#include <QString>
#include <exception>

namespace gui {

// The text of a caught error; the table's own error objects are deleted on the way.
// Call once per error.
QString ErrorText(std::exception_ptr error);

// Runs operation; on an error, false with its text in *error.
template <class Operation>
bool Catch(Operation &&operation, QString *error) {
    try {
        operation();
        return true;
    } catch (...) {
        *error = ErrorText(std::current_exception());
    }
    return false;
}

// The error box every command shows, above other windows.
void ShowErrorText(const QString &text);

// Runs operation; on an error, false with its text shown in an error box.
template <class Operation>
bool Guarded(Operation &&operation) {
    QString error;
    if (Catch(operation, &error)) return true;
    ShowErrorText(error);
    return false;
}

}  // namespace gui
