#pragma once
// The pen function: one entry in the host's list (the simple view) whose action opens the pen
// page (the detail view), where two check boxes choose what the stylus buttons start.
#include <windows.h>

#include "plugin/PNLBase.h"
#include "plugin/PNLFunctionPenDetailViewWnd.h"

class CPNLFunctionPen;

class CPNLFunctionPenSimpleView : public CPNLSimpleViewBase {
public:
    // Texts from the plug-in's string table: the caller has made the plug-in the resource source.
    explicit CPNLFunctionPenSimpleView(CPNLFunctionPen& function);

    void PNL_CALL ViewNotifyC() override {}
    int PNL_CALL CreateContent() override { return 0; }
    // 0x464 to the parent window, then the event "Details" to the host. Nothing without a parent.
    void PNL_CALL DoAction() override;

private:
    CPNLFunctionPen& function_;
};

class CPNLFunctionPenDetailView : public CPNLDetailViewBase {
public:
    explicit CPNLFunctionPenDetailView(CPNLFunctionPen& function);

    // The page from template 101, modeless, a child of the parent window; null when it cannot be
    // made. A page still open from an earlier call is destroyed first.
    HWND PNL_CALL CreateContent() override;
    void PNL_CALL Destroy() override;

    HWND PageWindow() const { return page_.hwnd(); }

private:
    CPNLFunctionPenDetailViewWnd page_;
};

class CPNLFunctionPen : public CPNLFunctionBase {
public:
    static constexpr wchar_t kId[] = L"6426B3E8-77BB-4544-A5F6-E8B96C5611A0";

    CPNLFunctionPen();
    ~CPNLFunctionPen() override;

    int PNL_CALL IsAvailable() override;

private:
    CPNLFunctionPenSimpleView simple_;
    CPNLFunctionPenDetailView detail_;
};
