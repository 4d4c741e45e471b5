#include "gui/AppLoop.h"

#include <QCoreApplication>

namespace gui {

void EndMessageLoop() {
    if (EndMessageLoopSeam *activeSeam = EndMessageLoopSeam::Active()) {
        ++activeSeam->requests;
        return;
    }
    // exit(), not quit(): quit() would send every window a close event first.
    QCoreApplication::exit(0);
}

}  // namespace gui
