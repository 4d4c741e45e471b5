#include <QApplication>

#include "app/Application.h"

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    return RunProgram(app);
}
