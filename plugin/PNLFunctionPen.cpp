/*
 * Ties the pen function to its two views, which it holds as members and exposes through the base's
 * pointers, so they live exactly as long as the function. The views keep or pass on a reference
 * back to it, and the detail view owns the page window.
 */
#include "plugin/PNLFunctionPen.h"

#include "framework/Boundary.h"
#include "framework/Resources.h"
#include "plugin/PenAvailability.h"
#include "plugin/res/SPSettingIds.h"

// The texts are loaded once, so the resource source in force at construction decides them.
CPNLFunctionPenSimpleView::CPNLFunctionPenSimpleView(CPNLFunctionPen& function) : function_(function) {
    title_ = res::LoadStr(IDS_PEN_TITLE);
    description_ = res::LoadStr(IDS_PEN_DESCRIPTION);
    actionFlag_ = 1;
    actionText_ = res::LoadStr(IDS_PEN_ACTION);
    metric_ = 39;
}

void PNL_CALL CPNLFunctionPenSimpleView::DoAction() {
    CallGuarded(
        [&] {
            // The event is reported only when a parent window exists, and after it has handled the
            // message.
            if (SendShowDetails())
                function_.ReportEvent(L"Details");
        },
        [] {});
}

CPNLFunctionPenDetailView::CPNLFunctionPenDetailView(CPNLFunctionPen& function) : page_(function) {
    title_ = res::LoadStr(IDS_PEN_TITLE);
    description_ = res::LoadStr(IDS_PEN_DESCRIPTION);
    metric_ = 386;
}

HWND PNL_CALL CPNLFunctionPenDetailView::CreateContent() {
    return CallGuarded(
        [&]() -> HWND {
            // Removes the page of an earlier call first, so that a repeated call replaces it.
            page_.Destroy();
            if (!parent_ || !page_.Create(parent_))
                return nullptr;
            return page_.hwnd();
        },
        [] { return HWND{}; });
}

void PNL_CALL CPNLFunctionPenDetailView::Destroy() {
    CallGuarded([&] { page_.Destroy(); }, [] {});
}

// The views are built before this body runs: id_ and the flags are not set yet when they receive
// the reference.
CPNLFunctionPen::CPNLFunctionPen() : simple_(*this), detail_(*this) {
    id_ = kId;
    primaryFlag_ = 1;
    secondaryFlag_ = 1;
    simpleView_ = &simple_;
    detailView_ = &detail_;
}

CPNLFunctionPen::~CPNLFunctionPen() = default;

int PNL_CALL CPNLFunctionPen::IsAvailable() {
    return CallGuarded(
        [] {
            using namespace penavailability;
            // Devices are listed anew on each call, so the answer can change while the plug-in is
            // loaded.
            return IsPenFunctionOffered(HasPenDigitizer(ListRawDevices())) ? 1 : 0;
        },
        [] { return 0; });
}
