#pragma once
// The plug-in contract as the control-panel host sees it: each interface is an object whose
// first word points to a table of function pointers, written out slot by slot here as the host's
// compiler lays the tables out (one slot for a virtual destructor, where it is declared; members
// called with __thiscall on 32-bit x86: `this` in ECX, arguments on the stack, removed by the
// callee). Deliberately independent of the plug-in's own C++ header: a slot that the plug-in's
// compiler put elsewhere calls the wrong operation here, and the host's tests fail.
#include <windows.h>

#include <cstddef>

#if defined(__i386__)
#define HOST_MEMBER __attribute__((thiscall))
#elif defined(_M_IX86)
#define HOST_MEMBER __thiscall
#else
#define HOST_MEMBER
#endif

namespace hosttable {

// The host compiler's deleting destructor: bit 0 of `flags` frees the memory; answers `self`.
typedef void*(HOST_MEMBER* DeletingDestructorFn)(void* self, unsigned int flags);
typedef const wchar_t*(HOST_MEMBER* TextFn)(void* self);
typedef int(HOST_MEMBER* IntFn)(void* self);
typedef void(HOST_MEMBER* VoidFn)(void* self);

struct PluginTable {
    VoidFn Initialize;                                                           // 0
    VoidFn Terminate;                                                            // 1
    void(HOST_MEMBER* GetFunctions)(void* self, void*** functions, int* count);  // 2
    DeletingDestructorFn DeletingDestructor;                                     // 3
};

struct FunctionTable {
    TextFn GetId;                                                    // 0
    IntFn GetPrimaryFlag;                                            // 1
    IntFn IsAvailable;                                               // 2
    IntFn GetSecondaryFlag;                                          // 3
    VoidFn HostNotifyA;                                              // 4
    VoidFn HostNotifyB;                                              // 5
    void*(HOST_MEMBER* GetSimpleView)(void* self);                   // 6
    void*(HOST_MEMBER* GetDetailView)(void* self);                   // 7
    int(HOST_MEMBER* HostQuery)(void* self, int first, int second);  // 8
    void(HOST_MEMBER* SetHostCallback)(void* self, void* callback);  // 9
    void(HOST_MEMBER* HostNotifyC)(void* self, int value);           // 10
    DeletingDestructorFn DeletingDestructor;                         // 11
};

struct SimpleViewTable {
    TextFn GetTitle;                                              // 0
    TextFn GetDescription;                                        // 1
    VoidFn ViewNotifyA;                                           // 2
    VoidFn ViewNotifyB;                                           // 3
    void(HOST_MEMBER* SetParentWindow)(void* self, HWND parent);  // 4
    IntFn Create;                                                 // 5
    VoidFn ViewNotifyC;                                           // 6
    IntFn GetActionFlag;                                          // 7
    TextFn GetActionText;                                         // 8
    VoidFn DoAction;                                              // 9
    IntFn GetMetric;                                              // 10
    DeletingDestructorFn DeletingDestructor;                      // 11
    IntFn CreateContent;                                          // 12
};

struct DetailViewTable {
    TextFn GetTitle;                                              // 0
    TextFn GetDescription;                                        // 1
    VoidFn ViewNotifyA;                                           // 2
    VoidFn ViewNotifyB;                                           // 3
    void(HOST_MEMBER* SetParentWindow)(void* self, HWND parent);  // 4
    HWND(HOST_MEMBER* Create)(void* self);                        // 5
    VoidFn Destroy;                                               // 6
    IntFn GetMetric;                                              // 7
    DeletingDestructorFn DeletingDestructor;                      // 8
    HWND(HOST_MEMBER* CreateContent)(void* self);                 // 9
};

// The host's callback object as the plug-in reaches it: slot 11 is ReportEvent.
struct CallbackTable {
    VoidFn hostSlots[11];
    void(HOST_MEMBER* ReportEvent)(void* self, int count, const wchar_t* const* words);  // 11
};

constexpr size_t kSlot = sizeof(void*);
static_assert(offsetof(PluginTable, DeletingDestructor) == 3 * kSlot);
static_assert(offsetof(FunctionTable, HostQuery) == 8 * kSlot);
static_assert(offsetof(FunctionTable, DeletingDestructor) == 11 * kSlot);
static_assert(offsetof(SimpleViewTable, DeletingDestructor) == 11 * kSlot);
static_assert(offsetof(SimpleViewTable, CreateContent) == 12 * kSlot);
static_assert(offsetof(DetailViewTable, DeletingDestructor) == 8 * kSlot);
static_assert(offsetof(DetailViewTable, CreateContent) == 9 * kSlot);
static_assert(offsetof(CallbackTable, ReportEvent) == 11 * kSlot);

// An object of the contract seen through its table.
template <typename Table>
struct Object {
    void* self = nullptr;
    const Table& operator*() const { return **static_cast<const Table* const*>(self); }
    const Table* operator->() const { return *static_cast<const Table* const*>(self); }
    explicit operator bool() const { return self != nullptr; }
};
using Plugin = Object<PluginTable>;
using Function = Object<FunctionTable>;
using SimpleView = Object<SimpleViewTable>;
using DetailView = Object<DetailViewTable>;

// The library's export.
typedef void*(__cdecl* GetPluginFn)();

}  // namespace hosttable
