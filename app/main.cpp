#include <QApplication>

#include "app/Application.h"
#include "platform/Process.h"

int main(int argc, char *argv[]) {
    platform::IgnoreFileSizeLimitSignal();
    QApplication app(argc, argv);
    return RunProgram(app);
}
