// Stand-in for QESVirtualInput, which brings the desktop forward before the launcher shows a
// notice. With "-Unveil" it minimises nothing here (there is no shell to ask) and ends at once;
// the launcher only waits for it to end. Any other switch ends with 87.
#include <windows.h>

#include "base/CommandLine.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
    const std::wstring_view args = commandLine ? commandLine : L"";
    const size_t dash = args.rfind(L'-');
    if (dash == std::wstring_view::npos || !cmdline::SwitchEquals(args.substr(dash), L"-Unveil"))
        return ERROR_INVALID_PARAMETER;
    return 0;
}
