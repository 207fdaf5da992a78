#pragma once
// The base implementations of the four contract interfaces: plain accessors and the operations
// every plug-in shares (the resource source switched around window creation, 0x464 on the
// action). Concrete functions and views derive from them.
#include <windows.h>

#include <string>
#include <vector>

#include "plugin/PNLPluginIF.h"

namespace pnl {

// The plug-in library's own module: the instance DllMain was given, else the module holding
// this code.
HINSTANCE PluginModule();
void SetPluginModule(HINSTANCE module);

// Makes the plug-in's module the source of dialog templates and texts for the scope and puts
// the previous source back afterwards, the host's calls nesting as they may.
class CResourceSourceScope {
public:
    CResourceSourceScope();
    ~CResourceSourceScope();
    CResourceSourceScope(const CResourceSourceScope&) = delete;
    CResourceSourceScope& operator=(const CResourceSourceScope&) = delete;

private:
    HINSTANCE previous_;
};

}  // namespace pnl

// The deleting-destructor slot of the host's compiler: destroy (and with bit 0 of `flags` free)
// the object through our own virtual destructor, and answer `this` as that compiler's does.
#define PNL_DELETING_DESTRUCTOR                                      \
    void* PNL_CALL DeletingDestructor(unsigned int flags) override { \
        if (flags & 1) {                                             \
            delete this;                                             \
        } else {                                                     \
            DestroyInPlace();                                        \
        }                                                            \
        return this;                                                 \
    }

class CPNLPluginBase : public CPNLPluginIF {
public:
    CPNLPluginBase() = default;
    virtual ~CPNLPluginBase() = default;
    CPNLPluginBase(const CPNLPluginBase&) = delete;
    CPNLPluginBase& operator=(const CPNLPluginBase&) = delete;

    void PNL_CALL GetFunctions(CPNLFunctionIF*** functions, int* count) override;
    PNL_DELETING_DESTRUCTOR

protected:
    std::vector<CPNLFunctionIF*> functions_;

private:
    void DestroyInPlace() { this->~CPNLPluginBase(); }
};

class CPNLFunctionBase : public CPNLFunctionIF {
public:
    CPNLFunctionBase() = default;
    virtual ~CPNLFunctionBase() = default;
    CPNLFunctionBase(const CPNLFunctionBase&) = delete;
    CPNLFunctionBase& operator=(const CPNLFunctionBase&) = delete;

    const wchar_t* PNL_CALL GetId() override { return id_.c_str(); }
    int PNL_CALL GetPrimaryFlag() override { return primaryFlag_; }
    int PNL_CALL GetSecondaryFlag() override { return secondaryFlag_; }
    void PNL_CALL HostNotifyA() override {}
    void PNL_CALL HostNotifyB() override {}
    CPNLSimpleViewIF* PNL_CALL GetSimpleView() override { return simpleView_; }
    CPNLDetailViewIF* PNL_CALL GetDetailView() override { return detailView_; }
    int PNL_CALL HostQuery(int first, int second) override { return 0; }
    void PNL_CALL SetHostCallback(CPNLHostCallbackIF* callback) override { hostCallback_ = callback; }
    void PNL_CALL HostNotifyC(int value) override {}
    PNL_DELETING_DESTRUCTOR

    // Reports the three words "Function", "SPSetting", `word` through the host's callback, when
    // the host gave one. Whatever the host's code does, nothing comes back out of here.
    void ReportEvent(const wchar_t* word) const;
    bool HasHostCallback() const { return hostCallback_ != nullptr; }

protected:
    std::wstring id_;
    int primaryFlag_ = 0;
    int secondaryFlag_ = 1;
    CPNLSimpleViewIF* simpleView_ = nullptr;
    CPNLDetailViewIF* detailView_ = nullptr;
    CPNLHostCallbackIF* hostCallback_ = nullptr;

private:
    void DestroyInPlace() { this->~CPNLFunctionBase(); }
};

class CPNLSimpleViewBase : public CPNLSimpleViewIF {
public:
    CPNLSimpleViewBase() = default;
    virtual ~CPNLSimpleViewBase() = default;
    CPNLSimpleViewBase(const CPNLSimpleViewBase&) = delete;
    CPNLSimpleViewBase& operator=(const CPNLSimpleViewBase&) = delete;

    const wchar_t* PNL_CALL GetTitle() override { return title_.c_str(); }
    const wchar_t* PNL_CALL GetDescription() override { return description_.c_str(); }
    void PNL_CALL ViewNotifyA() override {}
    void PNL_CALL ViewNotifyB() override {}
    void PNL_CALL SetParentWindow(HWND parent) override { parent_ = parent; }
    int PNL_CALL Create() override;
    int PNL_CALL GetActionFlag() override { return actionFlag_; }
    const wchar_t* PNL_CALL GetActionText() override { return actionText_.c_str(); }
    void PNL_CALL DoAction() override;
    int PNL_CALL GetMetric() override { return metric_; }
    PNL_DELETING_DESTRUCTOR

protected:
    // Sends kPnlMsgShowDetails to the parent window; false when there is none.
    bool SendShowDetails();

    std::wstring title_;
    std::wstring description_;
    HWND parent_ = nullptr;
    int actionFlag_ = 0;
    std::wstring actionText_;
    int creationResult_ = 0;
    int metric_ = 39;

private:
    void DestroyInPlace() { this->~CPNLSimpleViewBase(); }
};

class CPNLDetailViewBase : public CPNLDetailViewIF {
public:
    CPNLDetailViewBase() = default;
    virtual ~CPNLDetailViewBase() = default;
    CPNLDetailViewBase(const CPNLDetailViewBase&) = delete;
    CPNLDetailViewBase& operator=(const CPNLDetailViewBase&) = delete;

    const wchar_t* PNL_CALL GetTitle() override { return title_.c_str(); }
    const wchar_t* PNL_CALL GetDescription() override { return description_.c_str(); }
    void PNL_CALL ViewNotifyA() override {}
    void PNL_CALL ViewNotifyB() override {}
    void PNL_CALL SetParentWindow(HWND parent) override { parent_ = parent; }
    HWND PNL_CALL Create() override;
    int PNL_CALL GetMetric() override { return metric_; }
    PNL_DELETING_DESTRUCTOR

protected:
    std::wstring title_;
    std::wstring description_;
    HWND parent_ = nullptr;
    int metric_ = 386;

private:
    void DestroyInPlace() { this->~CPNLDetailViewBase(); }
};
