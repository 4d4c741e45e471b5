#include "app/window/Application.h"
#include "platform/Process.h"

int main(int argc, char *argv[]) {
    platform::IgnoreFileSizeLimitSignal();
    ChoosePlatform();
    TApplication app(argc, argv);
    return RunProgram(app);
}
