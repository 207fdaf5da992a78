#pragma once
#include <windows.h>

#include <memory>

#include "snipora/capture/AbstractClipMgr.h"
#include "snipora/logic/EdgeClipCore.h"

// The Edge shape: a lasso that the segmentation library snaps to the object's outline, then
// refined in the editor with add and remove brushes and undone stroke by stroke. The clip
// bitmap is the clip manager's work image (bound by the first drag); the cut is written into
// its clip rectangle, which ComposeClip copies into the result.
//
// Cutout.dll is loaded by its full path from the folder of Snipora's own executable, never
// through the library search path, so a planted copy elsewhere is not picked up. Without the
// library (or its export) the lasso still cuts: the line itself becomes transparent, and the
// brushes change only the pixels under their core.
//
// No slot lets an exception out: a failed allocation leaves the clip bitmap as it was.
class CEdgeAutoClip : public CAbstractClipMgr {
public:
    explicit CEdgeAutoClip(ClipImages& images);
    ~CEdgeAutoClip() override;

    void DrawPreview(int, int) override {}
    void OnDrag(int x, int y) override;
    void OnButtonDown(int x, int y) override;
    void OnButtonUp(int x, int y) override;
    RECT GetClipRect() override;
    void ApplyRectToResult(const RECT&) override {}
    void ApplyRectToMask(const RECT&) override {}
    void EditClipPictureByEdge(int x, int y, int brushType, int eventCode) override;
    void Rollback() override;
    bool IsClipReady() override;
    bool CanRollback() override;
    bool HasChanged() override;
    void SaveRect() override;

    // The part of the work image changed since the last call (ComposeClip copies only that).
    ClipRect TakeChangedRect();
    bool HasLibrary() const { return library_ != nullptr && core_ && core_->Cutout().HasLibrary(); }
    const edge::EdgeClipCore* Core() const { return core_.get(); }

    // Cutout.dll beside the running executable.
    static std::wstring LibraryPath();

private:
    class RegistryStore;

    std::unique_ptr<RegistryStore> store_;
    HMODULE library_ = nullptr;
    std::unique_ptr<edge::EdgeClipCore> core_;
};
