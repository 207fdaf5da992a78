// A stand-in for the maker's control-panel host: loads a settings plug-in by its full path and
// drives it through the contract's tables of function pointers (PluginTable.h), the way the
// host, a program of another compiler, does. It lists the offered functions' simple views, shows
// a detail page inside a frame of its own, moves the focus on when a page hands it over (0x468),
// and logs what the plug-in reports.
//
//   PanelHost.exe [--all] [--log <file>] [--details] <full path of the plug-in>
//     --all      also list functions whose IsAvailable says no (machines without the pen)
//     --log      append one line per event, message and step to <file> (UTF-8)
//     --details  run the first function's action at once, as a click on its button does
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "PluginTable.h"

namespace {

using namespace hosttable;

// These two numbers must equal kPnlMsgShowDetails and kPnlMsgFocusLeavesPage in the contract
// header; they are spelled out again here, so a change there has to be repeated.
constexpr UINT kMsgShowDetails = 0x464;
constexpr UINT kMsgFocusLeavesPage = 0x468;
constexpr int kIdList = 10;
constexpr int kIdAction = 11;
constexpr int kIdPageFrame = 12;
constexpr int kIdBack = 13;
constexpr int kIdPageTitle = 14;
constexpr wchar_t kHostClass[] = L"SnipPanelHost";
constexpr wchar_t kFrameClass[] = L"SnipPanelPageFrame";

// One listed function with its two views. The self pointers lead to objects the plug-in owns and
// destroys in Terminate, so Shutdown clears the entries right after that call.
struct Entry {
    Function function;
    SimpleView simple;
    DetailView detail;
    bool available = false;
};

// State shared by the window procedures and the helpers. openEntry and page describe the open
// page, and openEntry can be set while page is null, when Create gave no window. actionEntry is -1
// except while RunAction is inside DoAction.
struct HostState {
    std::wstring logPath;
    HMODULE library = nullptr;
    Plugin plugin;
    std::vector<Entry> entries;
    HWND window = nullptr;
    HWND list = nullptr;
    HWND action = nullptr;
    HWND frame = nullptr;
    HWND back = nullptr;
    HWND pageTitle = nullptr;
    HWND page = nullptr;
    int openEntry = -1;
    int actionEntry = -1;
    int dpi = 96;
} g;

std::string Utf8(const std::wstring& text) {
    if (text.empty())
        return {};
    // The length is passed explicitly, so the size counts no terminator and the string needs no
    // trimming.
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

void Log(const std::wstring& line) {
    if (g.logPath.empty())
        return;
    // Opened for appending and closed again for every line, so earlier lines are already written
    // should the plug-in bring the process down. The share flags let another program read the log
    // meanwhile.
    HANDLE file = CreateFileW(g.logPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    const std::string bytes = Utf8(line) + "\n";
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

// Makes a null from the plug-in visible as a word; constructing a std::wstring from a null pointer
// would be undefined.
std::wstring Text(const wchar_t* text) {
    return text ? text : L"<null>";
}

int Scale(int value) {
    return MulDiv(value, g.dpi, 96);
}

// The host's callback object: a table whose twelfth slot receives the plug-in's events; the
// slots before it are the host's own and log when anything calls them.
template <int N>
void HOST_MEMBER UnusedSlot(void*) {
    Log(L"callback slot " + std::to_wstring(N) + L" called");
}

// Joins the words with spaces: count 2 with "A" and "B" logs "event A B". A null array logs just
// "event".
void HOST_MEMBER ReportEvent(void*, int count, const wchar_t* const* words) {
    std::wstring line = L"event";
    for (int i = 0; i < count && words; ++i)
        line += L" " + Text(words[i]);
    Log(line);
}

// Position is what counts here: eleven fillers, 0 to 10, put ReportEvent in slot 11, where the
// plug-in calls it.
const CallbackTable kCallbackTable = {
    {UnusedSlot<0>, UnusedSlot<1>, UnusedSlot<2>, UnusedSlot<3>, UnusedSlot<4>, UnusedSlot<5>, UnusedSlot<6>,
     UnusedSlot<7>, UnusedSlot<8>, UnusedSlot<9>, UnusedSlot<10>},
    ReportEvent};
// The table pointer comes first, as in a C++ object with virtual operations, so the plug-in can
// use the address as a CPNLHostCallbackIF. Being global, the object outlives the plug-in's use of
// it.
struct HostCallback {
    const CallbackTable* table = &kCallbackTable;
} g_callback;

// Destroy goes through the entry that opened the page, so this has to run before Terminate and
// before the entries are cleared. Without a page it only resets the state and the title.
void ClosePage() {
    if (g.openEntry >= 0 && g.page) {
        const DetailView& detail = g.entries[static_cast<size_t>(g.openEntry)].detail;
        detail->Destroy(detail.self);
        Log(L"page closed");
    }
    g.page = nullptr;
    g.openEntry = -1;
    SetWindowTextW(g.pageTitle, L"");
}

void OpenPage(int index) {
    // The frame holds one page at a time, so the earlier one goes first, even when the new index
    // turns out to be out of range.
    ClosePage();
    if (index < 0 || index >= static_cast<int>(g.entries.size()))
        return;
    const DetailView& detail = g.entries[static_cast<size_t>(index)].detail;
    if (!detail)
        return;
    // The parent has to be set before Create, which makes the page a child of that window.
    detail->SetParentWindow(detail.self, g.frame);
    g.page = detail->Create(detail.self);
    g.openEntry = index;
    SetWindowTextW(g.pageTitle, Text(detail->GetTitle(detail.self)).c_str());
    if (g.page) {
        RECT frame{};
        GetClientRect(g.frame, &frame);
        SetWindowPos(g.page, nullptr, 0, 0, frame.right, frame.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
        ShowWindow(g.page, SW_SHOW);
    }
    Log(std::wstring(L"page ") + (g.page ? L"shown" : L"not created") + L" metric " +
        std::to_wstring(detail->GetMetric(detail.self)));
}

void RunAction(int index) {
    if (index < 0 || index >= static_cast<int>(g.entries.size()))
        return;
    const SimpleView& simple = g.entries[static_cast<size_t>(index)].simple;
    // DoAction sends its message rather than posting it, so HostProc handles 0x464 inside the next
    // call and finds the index here.
    g.actionEntry = index;
    simple->DoAction(simple.self);
    g.actionEntry = -1;
}

// The item data, not the row number, gives the index into entries. With nothing selected the
// answer is the first entry, or -1 when there is none, which RunAction and OpenPage turn away.
int SelectedEntry() {
    const LRESULT selection = SendMessageW(g.list, LB_GETCURSEL, 0, 0);
    if (selection == LB_ERR)
        return g.entries.empty() ? -1 : 0;
    return static_cast<int>(SendMessageW(g.list, LB_GETITEMDATA, static_cast<WPARAM>(selection), 0));
}

LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kMsgFocusLeavesPage) {
        Log(L"message 0x468 wParam " + std::to_wstring(wParam) + L" lParam " + std::to_wstring(lParam));
        SetFocus(g.back);
        return 0;
    }
    if (msg == WM_ERASEBKGND) {
        // The frame's window class has no background brush, so the frame fills itself, in the same
        // colour as the pen page.
        RECT client{};
        GetClientRect(hwnd, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(COLOR_WINDOW));
        return 1;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The order is fixed: the page closes while its view still exists, then Terminate destroys the
// plug-in's objects, then the pointers to them are dropped. After WM_CLOSE this runs a second time
// at the end of wWinMain; the emptied g.plugin keeps Terminate from being called twice.
void Shutdown() {
    ClosePage();
    if (g.plugin) {
        g.plugin->Terminate(g.plugin.self);
        Log(L"terminated");
    }
    g.entries.clear();
    g.plugin = {};
}

LRESULT CALLBACK HostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case kMsgShowDetails: {
            Log(L"message 0x464 wParam " + std::to_wstring(wParam) + L" lParam " + std::to_wstring(lParam));
            // The message names no function: it is the one whose action is running.
            OpenPage(g.actionEntry >= 0 ? g.actionEntry : SelectedEntry());
            return 0;
        }
        case WM_COMMAND:
            if (LOWORD(wParam) == kIdAction && HIWORD(wParam) == BN_CLICKED) {
                RunAction(SelectedEntry());
                return 0;
            }
            if (LOWORD(wParam) == kIdBack && HIWORD(wParam) == BN_CLICKED) {
                ClosePage();
                return 0;
            }
            break;
        case WM_CLOSE:
            // Runs before DestroyWindow, so the page is closed through the plug-in and not merely
            // torn down as a descendant of this window.
            Shutdown();
            DestroyWindow(hwnd);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

bool LoadPlugin(const std::wstring& path, bool showAll) {
    // The flag makes Windows look for the plug-in's own dependencies in the plug-in's folder
    // instead of the program's; it is meant for full paths.
    g.library = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!g.library) {
        Log(L"load failed " + std::to_wstring(GetLastError()));
        return false;
    }
    auto getPlugin =
        reinterpret_cast<GetPluginFn>(reinterpret_cast<void (*)()>(GetProcAddress(g.library, "GetPlugin")));
    if (!getPlugin) {
        Log(L"no GetPlugin");
        return false;
    }
    g.plugin.self = getPlugin();
    if (!g.plugin) {
        Log(L"GetPlugin gave null");
        return false;
    }
    // Initialize builds the list GetFunctions hands out. Calling it again later would replace the
    // functions and leave the pointers in g.entries dangling.
    g.plugin->Initialize(g.plugin.self);
    void** functions = nullptr;
    int count = 0;
    g.plugin->GetFunctions(g.plugin.self, &functions, &count);
    Log(L"functions " + std::to_wstring(count));
    for (int i = 0; i < count && functions; ++i) {
        Entry entry;
        entry.function.self = functions[i];
        const Function& function = entry.function;
        entry.available = function->IsAvailable(function.self) != 0;
        Log(L"function " + Text(function->GetId(function.self)) + L" available " + std::to_wstring(entry.available));
        if (!entry.available && !showAll)
            continue;
        // The contract wants the callback set before a view of the function reports an event, so
        // this precedes fetching the views.
        function->SetHostCallback(function.self, &g_callback);
        entry.simple.self = function->GetSimpleView(function.self);
        entry.detail.self = function->GetDetailView(function.self);
        if (!entry.simple || !entry.detail)
            continue;
        g.entries.push_back(entry);
    }
    return true;
}

void BuildWindow(HINSTANCE instance) {
    HDC screen = GetDC(nullptr);
    // Set before the first use of Scale, which applies the vertical dpi in both directions: at 144
    // dpi a width of 680 becomes 1020.
    g.dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);

    WNDCLASSEXW host{};
    host.cbSize = sizeof(host);
    host.lpfnWndProc = HostProc;
    host.hInstance = instance;
    host.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    host.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    host.lpszClassName = kHostClass;
    RegisterClassExW(&host);
    WNDCLASSEXW frame{};
    frame.cbSize = sizeof(frame);
    frame.lpfnWndProc = FrameProc;
    frame.hInstance = instance;
    frame.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    frame.lpszClassName = kFrameClass;
    RegisterClassExW(&frame);

    g.window = CreateWindowExW(WS_EX_CONTROLPARENT, kHostClass, L"Control panel (stand-in)",
                               WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, Scale(40), Scale(40),
                               Scale(680), Scale(330), nullptr, nullptr, instance, nullptr);
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
    // Takes places and sizes in 1/96 inch and scales them. For a child window the menu argument
    // carries the control id, which WM_COMMAND later brings back.
    auto child = [&](DWORD exStyle, const wchar_t* cls, const wchar_t* text, DWORD style, int x, int y, int w, int h,
                     int id) {
        HWND made =
            CreateWindowExW(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, Scale(x), Scale(y), Scale(w), Scale(h),
                            g.window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
        SendMessageW(made, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        return made;
    };
    // Creation order is also the tab order: list, action button, the page inside the frame, Back.
    // WS_EX_CONTROLPARENT on the frame lets Tab step into the page's controls.
    g.list = child(WS_EX_CLIENTEDGE, L"LISTBOX", L"", WS_TABSTOP | LBS_NOTIFY | WS_VSCROLL, 10, 10, 500, 60, kIdList);
    g.action = child(0, L"BUTTON", L"", WS_TABSTOP | BS_PUSHBUTTON, 520, 10, 130, 26, kIdAction);
    g.pageTitle = child(0, L"STATIC", L"", SS_LEFT, 10, 80, 640, 20, kIdPageTitle);
    g.frame = child(WS_EX_CONTROLPARENT, kFrameClass, L"", WS_CLIPCHILDREN, 10, 104, 640, 140, kIdPageFrame);
    g.back = child(0, L"BUTTON", L"Back", WS_TABSTOP | BS_PUSHBUTTON, 560, 254, 90, 26, kIdBack);

    for (size_t i = 0; i < g.entries.size(); ++i) {
        const SimpleView& simple = g.entries[i].simple;
        // DoAction sends its message to this window and does nothing without one, so the parent is
        // set before any action can run.
        simple->SetParentWindow(simple.self, g.window);
        const int created = simple->Create(simple.self);
        std::wstring line =
            Text(simple->GetTitle(simple.self)) + L" \x2014 " + Text(simple->GetDescription(simple.self));
        if (!g.entries[i].available)
            line += L" (not available here)";
        const LRESULT at = SendMessageW(g.list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
        // Ties the row to its index in g.entries, which SelectedEntry reads back.
        SendMessageW(g.list, LB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(i));
        Log(L"simple view created " + std::to_wstring(created) + L" metric " +
            std::to_wstring(simple->GetMetric(simple.self)));
    }
    if (!g.entries.empty()) {
        SendMessageW(g.list, LB_SETCURSEL, 0, 0);
        const SimpleView& simple = g.entries[0].simple;
        if (simple->GetActionFlag(simple.self))
            SetWindowTextW(g.action, Text(simple->GetActionText(simple.self)).c_str());
    }
    ShowWindow(g.window, SW_SHOW);
    UpdateWindow(g.window);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    bool showAll = false, details = false;
    std::wstring pluginPath;
    for (int i = 1; argv && i < argc; ++i) {
        const std::wstring arg = argv[i];
        if (arg == L"--all")
            showAll = true;
        else if (arg == L"--details")
            details = true;
        else if (arg == L"--log" && i + 1 < argc)
            g.logPath = argv[++i];
        else
            pluginPath = arg;
    }
    if (argv)
        LocalFree(argv);
    // Exit code 2 covers both a missing path and a plug-in that could not be loaded or gave no
    // object.
    if (pluginPath.empty() || !LoadPlugin(pluginPath, showAll))
        return 2;
    BuildWindow(instance);
    Log(L"ready");
    if (details)
        RunAction(0);

    MSG msg;
    // Ends on WM_QUIT, which gives 0, and also on the error result -1.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // Handles Tab and the other dialog keys; a message it has processed must not be dispatched
        // a second time.
        if (IsDialogMessageW(g.window, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // The plug-in's objects must be gone before FreeLibrary unmaps the code they run on. This call
    // does the work when the loop ended without WM_CLOSE.
    Shutdown();
    if (g.library)
        FreeLibrary(g.library);
    Log(L"unloaded");
    return 0;
}
