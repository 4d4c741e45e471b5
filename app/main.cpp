/*
 * Exits early when an information option was answered, otherwise prepares the process and runs the
 * application.
 */
#include "app/window/Application.h"
#include "platform/Process.h"

int main(int argc, char *argv[]) {
    if (const int answered = AnswerInfoOption(argc, argv); answered >= 0) return answered;
    platform::IgnoreFileSizeLimitSignal();
    ChoosePlatform();
    TApplication app(argc, argv);
    return RunProgram(app);
}
