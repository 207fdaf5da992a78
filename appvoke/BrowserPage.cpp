/*
 * Walks the windows below a given top window until one has the browser's content class and belongs
 * to a process running an accepted executable, then asks that window for its document's address.
 * BrowserExecutables supplies the accepted paths, which FindPage hands through the enumeration
 * callback to RunsBrowser. Every failure on the way, be it a refused process, a hung window or a
 * document without an address, ends as "no page" without telling the caller which step failed.
 */
#include "appvoke/BrowserPage.h"

#include <mshtml.h>
#include <oleacc.h>

#include "framework/ComHelpers.h"
#include "framework/UniqueHandle.h"

namespace browserpage {

namespace {

constexpr wchar_t kContentClass[] = L"Internet Explorer_Server";
constexpr wchar_t kBrowserUnderProgramFiles[] = L"%ProgramFiles%\\Internet Explorer\\iexplore.exe";
constexpr wchar_t kBrowserUnderProgramW6432[] = L"%ProgramW6432%\\Internet Explorer\\iexplore.exe";

// The length test also covers a path that did not fit: the call then returns the size it would
// need, which is above MAX_PATH, and the buffer is not to be used.
std::wstring Expanded(const wchar_t* text) {
    wchar_t path[MAX_PATH + 1]{};
    const DWORD length = ExpandEnvironmentStringsW(text, path, static_cast<DWORD>(std::size(path)));
    // A variable that is not set stays as written ("%ProgramW6432%…"): no such file.
    if (length == 0 || length > MAX_PATH || wcschr(path, L'%'))
        return {};
    return path;
}

// GetSystemInfo would report an x86 processor to a 32-bit process on x64 Windows; the native call
// reports the real one.
bool NativeProcessorIsX64() {
    SYSTEM_INFO info{};
    GetNativeSystemInfo(&info);
    return info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64;
}

std::wstring ProcessImagePath(DWORD processId) {
    // Query-information access as the description names it; a browser process of higher
    // integrity grants only the limited form, which is enough for the image path.
    UniqueKernelHandle process(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, processId));
    if (!process)
        process.reset(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process)
        return {};
    std::vector<wchar_t> path(MAX_PATH + 1);
    for (;;) {
        // The call overwrites size with the number of characters written, so it is set anew from
        // the buffer on each round.
        DWORD size = static_cast<DWORD>(path.size());
        if (QueryFullProcessImageNameW(process.get(), 0, path.data(), &size))
            return std::wstring(path.data(), size);
        // The buffer doubles from 261 characters up to 33408, which exceeds the longest path
        // Windows can form; if even that is too small, or the error is a different one, the path
        // counts as unknown.
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || path.size() >= 32768)
            return {};
        path.resize(path.size() * 2);
    }
}

// An ordinal comparison does not depend on the user's locale, so the same two paths match on every
// system.
bool SamePathIgnoringCase(const std::wstring& a, const std::wstring& b) {
    return a.size() == b.size() && CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                                        static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Carries the input and the result of the enumeration through the callback's single LPARAM. The
// list is borrowed and must outlive the EnumChildWindows call; found stays null when no window
// matches.
struct Search {
    const std::vector<std::wstring>* executables = nullptr;
    HWND found = nullptr;
};

// Returning FALSE ends the enumeration, so the first match wins. The cheap class test stands
// before RunsBrowser, which has to open the owning process.
BOOL CALLBACK VisitDescendant(HWND hwnd, LPARAM param) {
    auto* search = reinterpret_cast<Search*>(param);
    wchar_t name[64]{};
    // Exact, case-sensitive: the class name the browser registers.
    if (GetClassNameW(hwnd, name, static_cast<int>(std::size(name))) && wcscmp(name, kContentClass) == 0 &&
        RunsBrowser(hwnd, *search->executables)) {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

// The document's address as the document gave it; null when it cannot be had or is empty.
Bstr DocumentAddress(HWND content) {
    // Registering the same string gives the same number in every process of the session, so the
    // browser recognises it; once per run is enough.
    static const UINT documentMessage = RegisterWindowMessageW(L"WM_HTML_GETOBJECT");
    if (!documentMessage)
        return {};
    DWORD_PTR result = 0;
    // A zero result means that the window did not answer with a document, even though the message
    // itself was delivered.
    if (!SendMessageTimeoutW(content, documentMessage, 0, 0, SMTO_ABORTIFHUNG, kDocumentTimeoutMs, &result) || !result)
        return {};
    ComPtr<IHTMLDocument2> document;
    // The message result is only a token for the object; this call turns it into an interface
    // pointer, which the ComPtr then owns and releases.
    if (FAILED(ObjectFromLresult(static_cast<LRESULT>(result), IID_IHTMLDocument2, 0,
                                 reinterpret_cast<void**>(document.GetAddressOf()))) ||
        !document)
        return {};
    Bstr address;
    if (FAILED(document->get_URL(address.put())) || SysStringLen(address.get()) == 0)
        return {};
    return address;
}

}  // namespace

std::vector<std::wstring> BrowserExecutables() {
    std::vector<std::wstring> paths;
    // In a 32-bit process on x64 Windows the two variables name different folders, so both browser
    // builds are found. In a 64-bit process both give the same path, and the duplicate costs only
    // one more comparison.
    for (const wchar_t* text :
         {kBrowserUnderProgramFiles, NativeProcessorIsX64() ? kBrowserUnderProgramW6432 : nullptr}) {
        if (!text)
            continue;
        std::wstring path = Expanded(text);
        if (!path.empty())
            paths.push_back(std::move(path));
    }
    return paths;
}

bool RunsBrowser(HWND hwnd, const std::vector<std::wstring>& executables) {
    DWORD processId = 0;
    if (!GetWindowThreadProcessId(hwnd, &processId) || !processId)
        return false;
    const std::wstring image = ProcessImagePath(processId);
    if (image.empty())
        return false;
    for (const std::wstring& executable : executables)
        if (SamePathIgnoringCase(image, executable))
            return true;
    return false;
}

// Only descendants are examined, not the foreground window itself. The Search may live on the
// stack because EnumChildWindows returns after its last callback.
std::optional<Page> FindPage(HWND foreground, const std::vector<std::wstring>& executables) {
    if (!foreground || executables.empty())
        return std::nullopt;
    Search search;
    search.executables = &executables;
    EnumChildWindows(foreground, VisitDescendant, reinterpret_cast<LPARAM>(&search));
    if (!search.found)
        return std::nullopt;
    Page page;
    page.address = DocumentAddress(search.found);
    if (!page.address.get() || !GetWindowRect(search.found, &page.screen))
        return std::nullopt;
    return page;
}

}  // namespace browserpage
