#include "app/Application.h"
#include "platform/Process.h"

int main(int argc, char *argv[]) {
    platform::IgnoreFileSizeLimitSignal();
    TApplication app(argc, argv);
    return RunProgram(app);
}
