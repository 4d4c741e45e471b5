#include "gui/ErrorText.h"

#include <new>

#include "errors/GlobalExceptions.h"
#include "gui/MessageBox.h"

namespace gui {

QString ErrorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (GlobalExceptions::Exception *thrown) {
        // File names inside the text are in the system's own encoding.
        QString text =
            thrown != nullptr ? QString::fromLocal8Bit(thrown->GetErrorText()) : QString();
        delete thrown;
        return text;
    } catch (const std::bad_alloc &) {
        // The pre-made object: nothing new can be had to describe the failure.
        return QString::fromLocal8Bit(GlobalExceptions::StaticMemAllocError.GetErrorText());
    } catch (const std::exception &thrown) {
        return QString::fromLocal8Bit(thrown.what());
    } catch (...) {
        return QStringLiteral("An unknown error occurred.");
    }
}

void ShowErrorText(const QString &text) {
    ShowMessage(ErrorBox(text, /*topMost=*/true));
}

}  // namespace gui
