#pragma once
#include <windows.h>

#include <memory>

#include "common/ObserveApp.h"
#include "framework/App.h"
#include "framework/ComHelpers.h"
#include "framework/GdiplusSession.h"

class CClipMgr;

// Snipora's application object. One-shot switches act and end; otherwise the process becomes
// the session's resident clipping program and loops between the clip window and the editor
// until a shutdown event ends it.
class CSnipwerkApp : public CAppBase, public CObserveApp::IObserveEvent {
public:
    CSnipwerkApp();
    ~CSnipwerkApp() override;

    void OnShutdownAll() override;
    void OnShutdownUser() override;

protected:
    bool InitInstance() override;
    int ExitInstance() override;

private:
    void EnsurePenLaunchDefaults();
    // True when the process must become resident.
    bool RunSwitch();
    // Closes the notice, settings and about windows of a running copy, then passes the start
    // request to its clip window or editor. While the copy's mutex exists but neither window
    // does (the copy is starting, or between two windows), it keeps looking for a few seconds.
    // False when no running copy took it.
    bool HandOverToRunningCopy();
    void Install();
    void UnInstall();
    void RunMainLoop();

    std::unique_ptr<ComApartment> com_;
    CObserveApp observer_;
    std::unique_ptr<CClipMgr> clipMgr_;
    std::unique_ptr<GdiplusSession> gdiplus_;
    HANDLE instanceMutex_ = nullptr;
};
