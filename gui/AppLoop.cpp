#include "gui/AppLoop.h"

#include <QCoreApplication>

namespace gui {

namespace {
EndMessageLoopSeam *activeSeam = nullptr;
}

EndMessageLoopSeam::EndMessageLoopSeam() {
    activeSeam = this;
}

EndMessageLoopSeam::~EndMessageLoopSeam() {
    if (activeSeam == this) activeSeam = nullptr;
}

void EndMessageLoop() {
    if (activeSeam != nullptr) {
        ++activeSeam->requests;
        return;
    }
    // exit(), not quit(): quit() would send every window a close event first.
    QCoreApplication::exit(0);
}

}  // namespace gui
