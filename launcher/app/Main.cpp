#include <windows.h>

#include "common/ObserveApp.h"
#include "launcher/app/SnipwerkApp.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
    CObserveApp::NotifyMessage();  // registered before the application object runs
    CSnipwerkApp app;
    return app.Run(instance, commandLine);
}
