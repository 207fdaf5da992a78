// Stand-in for the tool that brings the desktop forward before a clip. The suite only starts
// it and never waits for it; here it has nothing to do.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    return 0;
}
