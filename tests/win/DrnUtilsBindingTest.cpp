// The launcher's binding to DrnUtils with the stand-in library: where the path comes from, the
// entry points it needs, Fn+1 reaching the registered window, and the library going away with
// its last user.
#include <gtest/gtest.h>

#include <string>

#include "FakeServers.h"
#include "TestSupport.h"
#include "launcher/app/DrnUtilsWndRegister.h"

namespace {

using nsTVK_Tools::CDrnUtilsWndRegister;

constexpr wchar_t kSharedDlls[] = L"Software\\Dren Corporation\\Shared Info\\Shared Dlls";

void SetLibraryPath(const std::wstring& path, DWORD type = REG_SZ) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSharedDlls, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, L"DrnUtils.dll", 0, type, reinterpret_cast<const BYTE*>(path.c_str()),
                   static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

void RemoveLibraryPath() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSharedDlls, 0, KEY_WRITE, &key) == ERROR_SUCCESS) {
        RegDeleteValueW(key, L"DrnUtils.dll");
        RegCloseKey(key);
    }
}

std::wstring StandIn() {
    return testsupport::BinFolder() + L"DrnUtils.dll";
}

// A window that counts "DrenAsyncEvent" posts with the Fn+1 parameters.
class EventWindow {
public:
    EventWindow() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"SnipTestDrenEvents";
        RegisterClassW(&wc);
        hwnd_ = CreateWindowW(wc.lpszClassName, L"", 0, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~EventWindow() { DestroyWindow(hwnd_); }
    HWND hwnd() const { return hwnd_; }
    int fnOne = 0;

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        static const UINT event = RegisterWindowMessageW(L"DrenAsyncEvent");
        auto* self = reinterpret_cast<EventWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (self && msg == event && wParam == 0x100 && lParam == 0xA8)
            ++self->fnOne;
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    HWND hwnd_ = nullptr;
};

void PressFnOne() {
    HANDLE press = CreateEventW(nullptr, FALSE, FALSE, L"Local\\DrnUtils_FnOnePress");
    SetEvent(press);
    testsupport::Pause(300);  // the library's thread takes the signal while the handle is open
    CloseHandle(press);
}

class DrnUtilsBinding : public testing::Test {
protected:
    void TearDown() override { RemoveLibraryPath(); }
};

TEST_F(DrnUtilsBinding, UnavailableWithoutAUsablePathOrEntryPoints) {
    RemoveLibraryPath();
    EXPECT_FALSE(CDrnUtilsWndRegister::IsAvailable());

    // A library without the entry points is unloaded again.
    const std::wstring other = fakes::TaskServiceDll();
    SetLibraryPath(other);
    EventWindow window;
    {
        CDrnUtilsWndRegister user;
        EXPECT_FALSE(user.Register(window.hwnd()));
        EXPECT_EQ(GetModuleHandleW(other.c_str()), nullptr);
    }
    // The path is used as stored: variables are not expanded.
    SetEnvironmentVariableW(L"SNIP_DRN_FOLDER", testsupport::BinFolder().c_str());
    SetLibraryPath(L"%SNIP_DRN_FOLDER%DrnUtils.dll", REG_EXPAND_SZ);
    EXPECT_FALSE(CDrnUtilsWndRegister::IsAvailable());
    SetEnvironmentVariableW(L"SNIP_DRN_FOLDER", nullptr);
    SetLibraryPath(L"", REG_SZ);
    EXPECT_FALSE(CDrnUtilsWndRegister::IsAvailable());

    // A failed load is tried again at the next use.
    SetLibraryPath(StandIn(), REG_EXPAND_SZ);
    CDrnUtilsWndRegister user;
    EXPECT_TRUE(user.Register(window.hwnd()));
}

TEST_F(DrnUtilsBinding, FnOneReachesTheRegisteredWindowUntilItsLastUserGoes) {
    SetLibraryPath(StandIn());
    EventWindow window;
    {
        CDrnUtilsWndRegister first;
        ASSERT_TRUE(first.Register(window.hwnd()));
        EXPECT_EQ(first.Registered(), window.hwnd());
        PressFnOne();
        EXPECT_TRUE(testsupport::WaitFor([&] { return window.fnOne == 1; }, 5000));
        {
            // A second user shares the record; its going leaves the library loaded.
            CDrnUtilsWndRegister second;
            EXPECT_TRUE(CDrnUtilsWndRegister::IsAvailable());
        }
        EXPECT_NE(GetModuleHandleW(StandIn().c_str()), nullptr);
        // Registering again replaces the earlier registration: one post per press.
        ASSERT_TRUE(first.Register(window.hwnd()));
        PressFnOne();
        EXPECT_TRUE(testsupport::WaitFor([&] { return window.fnOne == 2; }, 5000));
        testsupport::Pause(200);
        EXPECT_EQ(window.fnOne, 2);
    }
    EXPECT_EQ(GetModuleHandleW(StandIn().c_str()), nullptr) << "the last user unloads the library";
    PressFnOne();
    testsupport::Pause(300);
    EXPECT_EQ(window.fnOne, 2);
}

}  // namespace
