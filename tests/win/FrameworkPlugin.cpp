// A plug-in DLL built on the framework, loaded by the framework tests as a foreign host would
// load it. Its dialog template and strings share their ids with the host's own.
#include <windows.h>

#include <cwchar>
#include <string>

#include "FrameworkPlugin.h"
#include "FrameworkTestIds.h"
#include "framework/Boundary.h"
#include "framework/Dialog.h"
#include "framework/Resources.h"
#include "framework/Window.h"

namespace {

class PluginWindow : public CWindowBase {
protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == WM_APP + 7)
            return 7;
        return CWindowBase::HandleMessage(msg, wParam, lParam);
    }
};

void Probe(PluginReport& report) {
    report = PluginReport{};
    const std::wstring text = res::LoadStr(IDS_FRAMEWORK_TEXT);
    wcsncpy(report.text, text.c_str(), 63);
    report.layout = res::LoadLayoutRect(IDS_FRAMEWORK_LAYOUT, 96, 96);
    {
        CDialogBase dialog(IDD_FRAMEWORK_TEST);
        if (dialog.Create(nullptr))
            report.dialogIsPlugins = GetDlgItem(dialog.hwnd(), IDC_FRAMEWORK_PLUGIN_ONLY) != nullptr;
    }
    PluginWindow window;
    if (window.Create(L"SnipTestSharedClass", 0, WS_POPUP, L"plug-in", 0, 0, 1, 1, nullptr)) {
        report.windowBound = CWindowBase::FromHandle(window.hwnd()) == &window;
        report.windowAnswer = SendMessageW(window.hwnd(), WM_APP + 7, 0, 0);
    }
}

}  // namespace

extern "C" __declspec(dllexport) void __cdecl ProbePluginFramework(PluginReport* report) {
    if (report)
        CallGuarded([&] { Probe(*report); }, [] {});
}
