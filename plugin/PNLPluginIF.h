#pragma once
// The contract between the control-panel host and a settings plug-in: one export, GetPlugin,
// and four interfaces whose tables of virtual operations the host calls slot by slot.
//
// IMPORTANT: the host is built by the platform's usual compiler, not by ours. It knows these
// interfaces only as tables of function pointers in the order declared below, so the order, the
// number of slots and the calling convention of every slot are the contract; names mean nothing
// to it. Three differences between the two compilers are handled here:
//
// 1. Destructors. The host's compiler gives a virtual destructor one slot, where it is declared:
//    a "deleting destructor" that takes an unsigned flags word (bit 0: free the memory too) and
//    returns `this`. Ours gives a virtual destructor two slots (complete and deleting), which
//    would shift every slot declared after it by one. So these interfaces declare no C++
//    destructor at all: the slot is an ordinary virtual operation, DeletingDestructor, with the
//    other compiler's signature, declared exactly where that compiler puts the destructor. The
//    bases implement it with their own (real, virtual) destructors, which our compiler appends
//    after the last interface slot, where the host never looks. The interfaces' C++ destructors
//    are protected and non-virtual: nothing deletes through an interface pointer.
//    (CPNLSimpleViewIF and CPNLDetailViewIF declare an operation after the destructor; with a
//    two-slot destructor CreateContent would land one slot too far.)
// 2. Calling convention. On 32-bit x86 the host calls every member through __thiscall: `this`
//    in ECX, the arguments on the stack, removed by the callee. PNL_CALL says so on every slot
//    (our compiler's default for members is the same, but the contract does not rely on a
//    default). On x86-64 there is one convention and `this` is the first argument.
// 3. Results. Every slot returns a scalar or a pointer (in EAX / RAX on both compilers); none
//    returns a structure, whose return protocol for members differs between them.
//
// Strings are UTF-16 and returned as pointers into the plug-in's objects: they stay valid until
// Terminate, or until the next Initialize, which replaces the functions. The host never frees
// them. Every slot is called on the host's user-interface thread; no exception leaves one.
//
// Slot numbers (0-based) are written beside each operation; the host stand-in under
// siblings/panelhost spells the same tables out as plain structures of function pointers.
#include <windows.h>

#if defined(__i386__) || defined(_M_IX86)
#if defined(__GNUC__)
#define PNL_CALL __attribute__((thiscall))
#else
#define PNL_CALL __thiscall
#endif
#else
#define PNL_CALL
#endif

class CPNLFunctionIF;
class CPNLSimpleViewIF;
class CPNLDetailViewIF;

// Messages between plug-in pages and the host (application range).
// A simple view asks its parent window for the function's details (sent; wParam 0, lParam 0).
inline constexpr UINT kPnlMsgShowDetails = 0x464;
// A plug-in page hands the keyboard focus back: the host moves it on (sent or posted; 0, 0).
inline constexpr UINT kPnlMsgFocusLeavesPage = 0x468;

// The host's callback object. The plug-in uses only slot 11 (the twelfth), ReportEvent; the
// slots before it belong to the host and are never called, so they are declared only to place
// ReportEvent (the host's own destructor, wherever it sits among them, is one of those slots).
class CPNLHostCallbackIF {
public:
    virtual void PNL_CALL HostSlot0() = 0;
    virtual void PNL_CALL HostSlot1() = 0;
    virtual void PNL_CALL HostSlot2() = 0;
    virtual void PNL_CALL HostSlot3() = 0;
    virtual void PNL_CALL HostSlot4() = 0;
    virtual void PNL_CALL HostSlot5() = 0;
    virtual void PNL_CALL HostSlot6() = 0;
    virtual void PNL_CALL HostSlot7() = 0;
    virtual void PNL_CALL HostSlot8() = 0;
    virtual void PNL_CALL HostSlot9() = 0;
    virtual void PNL_CALL HostSlot10() = 0;
    // Slot 11: `count` words, each a NUL-terminated string valid for the call only.
    virtual void PNL_CALL ReportEvent(int count, const wchar_t* const* words) = 0;

protected:
    ~CPNLHostCallbackIF() = default;
};

class CPNLPluginIF {
public:
    virtual void PNL_CALL Initialize() = 0;  // 0
    virtual void PNL_CALL Terminate() = 0;   // 1
    // 2: when both are non-null, *functions = the list's first element (null for an empty list)
    // and *count = its length; otherwise nothing is written.
    virtual void PNL_CALL GetFunctions(CPNLFunctionIF*** functions, int* count) = 0;
    virtual void* PNL_CALL DeletingDestructor(unsigned int flags) = 0;  // 3

protected:
    ~CPNLPluginIF() = default;
};

class CPNLFunctionIF {
public:
    virtual const wchar_t* PNL_CALL GetId() = 0;                // 0
    virtual int PNL_CALL GetPrimaryFlag() = 0;                  // 1
    virtual int PNL_CALL IsAvailable() = 0;                     // 2: nonzero = offer the function
    virtual int PNL_CALL GetSecondaryFlag() = 0;                // 3
    virtual void PNL_CALL HostNotifyA() = 0;                    // 4
    virtual void PNL_CALL HostNotifyB() = 0;                    // 5
    virtual CPNLSimpleViewIF* PNL_CALL GetSimpleView() = 0;     // 6
    virtual CPNLDetailViewIF* PNL_CALL GetDetailView() = 0;     // 7
    virtual int PNL_CALL HostQuery(int first, int second) = 0;  // 8
    // 9: before any view of the function reports an event. The object stays the host's.
    virtual void PNL_CALL SetHostCallback(CPNLHostCallbackIF* callback) = 0;
    virtual void PNL_CALL HostNotifyC(int value) = 0;                   // 10
    virtual void* PNL_CALL DeletingDestructor(unsigned int flags) = 0;  // 11

protected:
    ~CPNLFunctionIF() = default;
};

class CPNLSimpleViewIF {
public:
    virtual const wchar_t* PNL_CALL GetTitle() = 0;          // 0
    virtual const wchar_t* PNL_CALL GetDescription() = 0;    // 1
    virtual void PNL_CALL ViewNotifyA() = 0;                 // 2
    virtual void PNL_CALL ViewNotifyB() = 0;                 // 3
    virtual void PNL_CALL SetParentWindow(HWND parent) = 0;  // 4
    virtual int PNL_CALL Create() = 0;                       // 5
    virtual void PNL_CALL ViewNotifyC() = 0;                 // 6
    virtual int PNL_CALL GetActionFlag() = 0;                // 7
    virtual const wchar_t* PNL_CALL GetActionText() = 0;     // 8
    // 9: sends kPnlMsgShowDetails to the parent window, if one is set.
    virtual void PNL_CALL DoAction() = 0;
    virtual int PNL_CALL GetMetric() = 0;                               // 10
    virtual void* PNL_CALL DeletingDestructor(unsigned int flags) = 0;  // 11
    virtual int PNL_CALL CreateContent() = 0;                           // 12

protected:
    ~CPNLSimpleViewIF() = default;
};

class CPNLDetailViewIF {
public:
    virtual const wchar_t* PNL_CALL GetTitle() = 0;          // 0
    virtual const wchar_t* PNL_CALL GetDescription() = 0;    // 1
    virtual void PNL_CALL ViewNotifyA() = 0;                 // 2
    virtual void PNL_CALL ViewNotifyB() = 0;                 // 3
    virtual void PNL_CALL SetParentWindow(HWND parent) = 0;  // 4
    // 5: the page, a child of the parent window, or null. It lives until Destroy.
    virtual HWND PNL_CALL Create() = 0;
    virtual void PNL_CALL Destroy() = 0;                                // 6
    virtual int PNL_CALL GetMetric() = 0;                               // 7
    virtual void* PNL_CALL DeletingDestructor(unsigned int flags) = 0;  // 8
    virtual HWND PNL_CALL CreateContent() = 0;                          // 9

protected:
    ~CPNLDetailViewIF() = default;
};

#if defined(SPSETTING_BUILDING)
#define PNL_EXPORT __declspec(dllexport)
#else
#define PNL_EXPORT __declspec(dllimport)
#endif

// The library's one plug-in object; the same pointer on every call, no side effects. Exported
// undecorated (extern "C"; without arguments __cdecl and __stdcall are the same call).
extern "C" PNL_EXPORT CPNLPluginIF* __cdecl GetPlugin();
