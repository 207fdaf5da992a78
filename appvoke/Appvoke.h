#pragma once
#include <windows.h>

#include <string>

#include "framework/App.h"

// Appvoke: one run per request, no window, no single-instance guard. "/ExecuteNote" activates
// the Orvo Paper store app with its fixed argument; "/ExecuteClip" captures the primary screen
// into "Cut.png", finds the browser page in front and activates the Orvo Clip store app with
// both (appvoke/logic/ClipArgument.h). Any other command line does nothing. The exit code is
// always 0; nothing is reported.
class CAppvoke : public CAppBase {
protected:
    bool InitInstance() override;
    int ExitInstance() override { return 0; }

private:
    static void ExecuteClip();
    // The page information of the browser page in front, or the default information.
    static std::wstring ForegroundPageInformation();
    // The same for `foreground`, on the calling thread; empty without a page.
    static std::wstring PageInformationOf(HWND foreground);
    // The longest the page query may take: the request's own time-out and ample room for the
    // document to be passed over and read (milliseconds on an idle machine; seconds were seen
    // under Wine with both cores loaded several times over).
    static constexpr DWORD kPageQueryLimitMs = 10000;
    // Creates the activation manager, activates `appId` with `arguments` (no options) and
    // releases it, in a single-threaded apartment of its own. The outcome is not looked at.
    static void Activate(const wchar_t* appId, const std::wstring& arguments);
};
