#pragma once
#include <windows.h>

// The maker's hardware-utility library DrnUtils, loaded at run time from the path the
// installer of that library leaves under HKEY_LOCAL_MACHINE. It posts "DrenAsyncEvent" to the
// windows registered with it (Fn+1 is wParam 0x100, lParam 0xA8).
//
// One process-wide record holds the module and its entry points; it is made on first use and
// dropped when the last user object goes (or at process exit). A use count under its own lock
// counts the users; the record has a second lock, always taken after the count's.
namespace nsTVK_Tools {

// Event class under which the launcher's hook window registers.
inline constexpr int kLauncherEventClass = 3;

// Registers one window with DrnUtils. Holds two counts on the library while it lives; the
// destructor unregisters the window and gives them back, unloading the library when no other
// user is left.
class CDrnUtilsWndRegister {
public:
    CDrnUtilsWndRegister();
    ~CDrnUtilsWndRegister();
    CDrnUtilsWndRegister(const CDrnUtilsWndRegister&) = delete;
    CDrnUtilsWndRegister& operator=(const CDrnUtilsWndRegister&) = delete;

    // Loads the library on first use; false when it or any required entry point is missing.
    // A failed load is tried again from the start at the next use.
    static bool IsAvailable();
    // The window-creation sequence: enable the library's events, send the driver request,
    // unregister a window registered before, register `hwnd`. True when the library accepted
    // the registration (DuRegWnd answered non-zero).
    bool Register(HWND hwnd);
    void Unregister();
    HWND Registered() const { return registered_; }

private:
    HWND registered_ = nullptr;
};

}  // namespace nsTVK_Tools
