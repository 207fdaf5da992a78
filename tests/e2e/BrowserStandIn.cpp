// A browser for Appvoke's tests, copied by them to the browser executable's path in the test
// prefix. Command line:
//
//   <left> <top> <width> <height> <mode> [<address>]
//
// It shows a frameless top-level window, takes the foreground, and inside it (below an
// intermediate child, as the real browser nests it) a child of class "Internet Explorer_Server"
// at exactly that screen rectangle. The child answers the registered message
// "WM_HTML_GETOBJECT" with a document object of our own made into a message result by
// LresultFromObject, so that the caller's ObjectFromLresult gets it back across the processes.
// The document implements only its URL property (the address: the rest of the command line
// after one blank, passed unchanged); every other method answers E_NOTIMPL. Modes:
//   answer       as described
//   noaddress    the URL property fails
//   hang         the window stops handling messages at the request (the caller's time-out)
//   hangaddress  the request is answered, but reading the URL property never returns
//
// When SNIP_BROWSER_LOG names a file, every request and every read of the URL adds a line
// ("request", "url") to it.
#define CINTERFACE
#include <windows.h>

#include <mshtml.h>
#include <oleacc.h>

#include <cstring>
#include <cwchar>
#include <string>

namespace {

constexpr wchar_t kFrameClass[] = L"SnipwerkBrowserFrame";
constexpr wchar_t kViewClass[] = L"Shell DocObject View";
constexpr wchar_t kContentClass[] = L"Internet Explorer_Server";

enum class Mode { Answer, NoAddress, Hang, HangAddress };

Mode g_mode = Mode::Answer;
std::wstring g_address;
UINT g_documentMessage = 0;

void Log(const char* line) {
    wchar_t path[MAX_PATH]{};
    if (!GetEnvironmentVariableW(L"SNIP_BROWSER_LOG", path, MAX_PATH))
        return;
    HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, line, static_cast<DWORD>(strlen(line)), &written, nullptr);
    WriteFile(file, "\n", 1, &written, nullptr);
    CloseHandle(file);
}

// The document: a vtable of IHTMLDocument2's size whose every slot answers E_NOTIMPL, apart
// from IUnknown and the URL property. (x86_64 only, like every test program: there the caller
// removes the arguments, so one function can stand in for slots of any signature.)
struct Document {
    IHTMLDocument2 com;  // first: the interface pointer is the object's address
    LONG refs;
};

HRESULT STDMETHODCALLTYPE NotImplemented() {
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE DocQueryInterface(IHTMLDocument2* self, REFIID iid, void** out) {
    if (!out)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, IID_IHTMLDocument) ||
        IsEqualIID(iid, IID_IHTMLDocument2)) {
        *out = self;
        self->lpVtbl->AddRef(self);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE DocAddRef(IHTMLDocument2* self) {
    return static_cast<ULONG>(InterlockedIncrement(&reinterpret_cast<Document*>(self)->refs));
}

ULONG STDMETHODCALLTYPE DocRelease(IHTMLDocument2* self) {
    auto* document = reinterpret_cast<Document*>(self);
    const LONG left = InterlockedDecrement(&document->refs);
    if (left == 0)
        delete document;
    return static_cast<ULONG>(left);
}

HRESULT STDMETHODCALLTYPE DocGetUrl(IHTMLDocument2*, BSTR* url) {
    Log("url");
    if (!url)
        return E_POINTER;
    *url = nullptr;
    if (g_mode == Mode::NoAddress)
        return E_FAIL;
    while (g_mode == Mode::HangAddress)
        Sleep(1000);
    *url = SysAllocStringLen(g_address.data(), static_cast<UINT>(g_address.size()));
    return *url ? S_OK : E_OUTOFMEMORY;
}

IHTMLDocument2Vtbl* DocumentVtbl() {
    static IHTMLDocument2Vtbl vtbl = [] {
        IHTMLDocument2Vtbl v;
        void** slots = reinterpret_cast<void**>(&v);
        const auto notImplemented = &NotImplemented;
        for (size_t i = 0; i < sizeof(v) / sizeof(void*); ++i)
            std::memcpy(&slots[i], &notImplemented, sizeof(notImplemented));
        v.QueryInterface = DocQueryInterface;
        v.AddRef = DocAddRef;
        v.Release = DocRelease;
        v.get_URL = DocGetUrl;
        return v;
    }();
    return &vtbl;
}

LRESULT AnswerDocumentRequest(WPARAM wParam) {
    Log("request");
    if (g_mode == Mode::Hang) {
        for (;;)
            Sleep(1000);
    }
    auto* document = new Document{};
    document->com.lpVtbl = DocumentVtbl();
    document->refs = 1;
    const LRESULT result =
        LresultFromObject(IID_IHTMLDocument2, wParam, reinterpret_cast<IUnknown*>(&document->com));
    document->com.lpVtbl->Release(&document->com);
    return result;
}

LRESULT CALLBACK ContentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == g_documentMessage && g_documentMessage)
        return AnswerDocumentRequest(wParam);
    if (msg == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd, &paint);
        RECT client;
        GetClientRect(hwnd, &client);
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        DrawTextW(dc, g_address.c_str(), -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
        EndPaint(hwnd, &paint);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

bool Register(const wchar_t* name, WNDPROC proc, int brush) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(brush));
    wc.lpszClassName = name;
    return RegisterClassExW(&wc) != 0;
}

// The next blank-separated token of `text` from `at`.
std::wstring Token(const std::wstring& text, size_t* at) {
    while (*at < text.size() && text[*at] == L' ')
        ++*at;
    const size_t start = *at;
    while (*at < text.size() && text[*at] != L' ')
        ++*at;
    return text.substr(start, *at - start);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
    const std::wstring args = commandLine ? commandLine : L"";
    size_t at = 0;
    long numbers[4]{};
    for (long& n : numbers) {
        const std::wstring token = Token(args, &at);
        if (token.empty())
            return 87;
        n = wcstol(token.c_str(), nullptr, 10);
    }
    const std::wstring mode = Token(args, &at);
    if (mode == L"answer")
        g_mode = Mode::Answer;
    else if (mode == L"noaddress")
        g_mode = Mode::NoAddress;
    else if (mode == L"hang")
        g_mode = Mode::Hang;
    else if (mode == L"hangaddress")
        g_mode = Mode::HangAddress;
    else
        return 87;
    if (at < args.size())
        g_address = args.substr(at + 1);

    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        return 1;
    g_documentMessage = RegisterWindowMessageW(L"WM_HTML_GETOBJECT");
    if (!Register(kFrameClass, FrameProc, GRAY_BRUSH) || !Register(kViewClass, DefWindowProcW, LTGRAY_BRUSH) ||
        !Register(kContentClass, ContentProc, WHITE_BRUSH))
        return 1;
    const long left = numbers[0], top = numbers[1], width = numbers[2], height = numbers[3];
    // The content window lies 10 pixels right of and 30 below the frame's corner.
    HWND frame = CreateWindowExW(0, kFrameClass, L"Browser stand-in", WS_POPUP | WS_CLIPCHILDREN, left - 10, top - 30,
                                 width + 20, height + 40, nullptr, nullptr, instance, nullptr);
    HWND view = CreateWindowExW(0, kViewClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, width + 20,
                                height + 40, frame, nullptr, instance, nullptr);
    HWND content = CreateWindowExW(0, kContentClass, L"", WS_CHILD | WS_VISIBLE, 10, 30, width, height, view,
                                   nullptr, instance, nullptr);
    if (!frame || !view || !content)
        return 1;
    ShowWindow(frame, SW_SHOW);
    SetForegroundWindow(frame);
    UpdateWindow(frame);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    CoUninitialize();
    return 0;
}
