/*
 * Runs one CAppvoke on the command line; the exit code is 0 whatever Run returns.
 */
#include <windows.h>

#include "appvoke/Appvoke.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
    CAppvoke app;
    app.Run(instance, commandLine);
    return 0;
}
