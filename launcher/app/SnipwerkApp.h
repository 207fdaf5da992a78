#pragma once
#include <windows.h>

#include <memory>

#include "common/ObserveApp.h"
#include "framework/App.h"
#include "framework/ComHelpers.h"

// The launcher's application object. A switch acts and ends; without one the process becomes
// the session's resident launcher: the hidden hook window and its loop, until the session ends
// (WM_ENDSESSION) or a shutdown event of the suite ends the process.
class CSnipwerkApp : public CAppBase, public CObserveApp::IObserveEvent {
public:
    static constexpr wchar_t kInstanceMutex[] = L"Local\\Snipwerk_{AF663CF7-85A6-4191-9582-18C14B6FE54F}";

    CSnipwerkApp();
    ~CSnipwerkApp() override;

    // Both end the process at once, without any clean-up.
    void OnShutdownAll() override;
    void OnShutdownUser() override;

protected:
    bool InitInstance() override;
    int ExitInstance() override { return exitCode_; }

private:
    void EnsureLaunchChoices();
    void Install();
    void UnInstall();
    void RunResident();

    std::unique_ptr<ComApartment> com_;
    CObserveApp observer_;
    int exitCode_ = 0;
};
