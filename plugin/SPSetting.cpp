// SPSetting.dll: the control-panel plug-in for the stylus-button choices.
#include <windows.h>

#include "framework/Boundary.h"
#include "plugin/PNLPluginIF.h"
#include "plugin/SPSettingClass.h"

namespace {

// The one plug-in object: made when the library is loaded, before any export can be called;
// destroyed (with whatever the host left) when it is unloaded.
CSPSettingClass g_plugin;

}  // namespace

// An empty class whose assignment operator the library exports under the host compiler's
// decorated name (see SPSetting-*.def); nothing calls it.
class CSPSetting {
public:
    CSPSetting& operator=(const CSPSetting&);
};

CSPSetting& CSPSetting::operator=(const CSPSetting&) {
    return *this;
}

extern "C" CPNLPluginIF* __cdecl GetPlugin() {
    return &g_plugin;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
    if (reason == DLL_PROCESS_ATTACH) {
        pnl::SetPluginModule(instance);
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}
