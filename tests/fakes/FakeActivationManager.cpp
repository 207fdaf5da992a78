// An application activation manager of our own for the tests: registered in the test prefix
// under the real class id, it is what the product's unchanged
// CoCreateInstance(CLSID_ApplicationActivationManager) gets. It starts nothing; it logs
// "ActivationManager.CreateInstance" with the caller's apartment and each
// "ActivationManager.ActivateApplication" with the app id, the argument text and the options,
// and answers with this process's id. SNIP_FAKE_FAIL may name either call.
#include <windows.h>

#include <shobjidl.h>

#include "FakeCom.h"
#include "FakeLog.h"

using fakes::Answer;

namespace {

class FakeActivationManager : public fakes::Object<IApplicationActivationManager> {
public:
    HRESULT STDMETHODCALLTYPE ActivateApplication(LPCWSTR appId,
                                                  LPCWSTR arguments,
                                                  ACTIVATEOPTIONS options,
                                                  DWORD* processId) override {
        if (processId)
            *processId = 0;
        const HRESULT hr = Answer({L"ActivationManager.ActivateApplication", appId ? appId : L"<null>",
                                   arguments ? arguments : L"<null>", fakes::Number(options)});
        if (SUCCEEDED(hr) && processId)
            *processId = GetCurrentProcessId();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE ActivateForFile(LPCWSTR, IShellItemArray*, LPCWSTR, DWORD*) override {
        fakes::Record({L"ActivationManager.ActivateForFile"});
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ActivateForProtocol(LPCWSTR, IShellItemArray*, DWORD*) override {
        fakes::Record({L"ActivationManager.ActivateForProtocol"});
        return E_NOTIMPL;
    }
};

}  // namespace

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    return fakes::GetClassObject<fakes::RecordedClassFactory<FakeActivationManager>>(
        clsid, CLSID_ApplicationActivationManager, iid, out, L"ActivationManager.CreateInstance");
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() {
    return fakes::ModuleCount() == 0 ? S_OK : S_FALSE;
}
