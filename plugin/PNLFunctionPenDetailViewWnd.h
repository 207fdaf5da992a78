#pragma once
#include <windows.h>

#include <optional>

#include "framework/UniqueHandle.h"
#include "plugin/PNLDialogBase.h"

class CPNLFunctionPen;

// The pen page (template 101): two check boxes that mirror "Pen Launch Orvo Clip" and
// "Pen Launch Orvo Paper". They are set from the registry when the page is created; every click
// writes its value at once and reports the change to the host.
class CPNLFunctionPenDetailViewWnd : public CPNLDetailWndBase {
public:
    explicit CPNLFunctionPenDetailViewWnd(CPNLFunctionPen& function);

    int DpiX() const { return dpiX_; }
    int DpiY() const { return dpiY_; }

protected:
    BOOL OnInitDialog() override;
    std::optional<LRESULT> HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void OnCheckBoxClicked(int id);

    CPNLFunctionPen& function_;
    int dpiX_ = 96;
    int dpiY_ = 96;
    UniqueFont font_;
};
