/*
 * Holds what the plug-in's functions and views share: finding its module, switching the resource
 * source to it, and guarding calls across the host boundary. The Create methods hold a
 * CResourceSourceScope while CreateContent of the concrete view runs, and DoAction asks the parent
 * window to show the details.
 */
#include "plugin/PNLBase.h"

#include "framework/Boundary.h"
#include "framework/Resources.h"

namespace pnl {
namespace {

HINSTANCE g_pluginModule = nullptr;

HINSTANCE ModuleOfThisCode() {
    HMODULE module = nullptr;
    // Looks the module up by an address inside it, since a null name would yield the host's
    // executable. The reference count is unchanged, so no FreeLibrary is owed.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&ModuleOfThisCode), &module))
        return nullptr;
    return module;
}

}  // namespace

HINSTANCE PluginModule() {
    if (g_pluginModule)
        return g_pluginModule;
    // Looked up once, but a module set later still wins because g_pluginModule is tested first.
    static const HINSTANCE own = ModuleOfThisCode();
    return own;
}

void SetPluginModule(HINSTANCE module) {
    g_pluginModule = module;
}

// The old source is saved in the initializer, before the body replaces it; nested scopes therefore
// unwind in reverse order.
CResourceSourceScope::CResourceSourceScope() : previous_(res::Module()) {
    res::SetModule(PluginModule());
}

CResourceSourceScope::~CResourceSourceScope() {
    res::SetModule(previous_);
}

}  // namespace pnl

// The host gets a pointer into functions_, valid only until that vector changes or the plug-in is
// destroyed. An empty list gives null and 0.
void PNL_CALL CPNLPluginBase::GetFunctions(CPNLFunctionIF*** functions, int* count) {
    if (!functions || !count)
        return;
    *functions = functions_.empty() ? nullptr : functions_.data();
    *count = static_cast<int>(functions_.size());
}

void CPNLFunctionBase::ReportEvent(const wchar_t* word) const {
    if (!hostCallback_)
        return;
    const wchar_t* const words[3] = {L"Function", L"SPSetting", word};
    CallGuarded([&] { hostCallback_->ReportEvent(3, words); }, [] {});
}

int PNL_CALL CPNLSimpleViewBase::Create() {
    return CallGuarded(
        [&] {
            pnl::CResourceSourceScope resources;
            creationResult_ = CreateContent();
            return creationResult_;
        },
        [] { return 0; });
}

bool CPNLSimpleViewBase::SendShowDetails() {
    if (!parent_)
        return false;
    // Returns after the parent has handled the message; true means it was sent, not that the
    // details appeared.
    SendMessageW(parent_, kPnlMsgShowDetails, 0, 0);
    return true;
}

void PNL_CALL CPNLSimpleViewBase::DoAction() {
    CallGuarded([&] { SendShowDetails(); }, [] {});
}

HWND PNL_CALL CPNLDetailViewBase::Create() {
    return CallGuarded(
        [&] {
            pnl::CResourceSourceScope resources;
            return CreateContent();
        },
        [] { return HWND{}; });
}
