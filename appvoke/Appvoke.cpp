#include "appvoke/Appvoke.h"

#include <windows.h>

#include <shobjidl.h>

#include <memory>
#include <thread>

#include "appvoke/BrowserPage.h"
#include "appvoke/logic/AppvokeSwitches.h"
#include "appvoke/logic/ClipArgument.h"
#include "base/Base64.h"
#include "common/ComInit.h"
#include "common/ImageFiles.h"
#include "common/ScreenCapture.h"
#include "common/StoreApps.h"
#include "common/TempClipFiles.h"
#include "framework/DibSurface.h"
#include "framework/GdiplusSession.h"
#include "framework/UniqueHandle.h"

namespace {

// Captures the primary screen and writes it as "Cut.png" into the temporary clip folder.
// Returns the file's path when this run wrote it; empty when the screen could not be read
// (nothing is to be activated then: `captured` false) or the file could not be written.
std::wstring CaptureToFile(bool* captured) {
    *captured = false;
    GdiplusSession gdiplus;
    if (!gdiplus.ok())
        return {};
    DibSurface screen;
    if (!CapturePrimaryScreen(screen) || !screen.Bitmap())
        return {};
    *captured = true;
    const std::wstring path = tempclip::FilePath(L"Cut.png", /*createFolder=*/true);
    if (path.empty())
        return {};
    std::wstring error;
    const std::vector<uint8_t> png = imagefiles::Encode(*screen.Bitmap(), L"image/png", &error);
    return imagefiles::WriteBytesAtomically(path, png, imagefiles::Durability::Cached, &error) ? path : std::wstring();
}

// The Base64 text of the capture file; empty when it is missing, unreadable or too large for
// the argument (appvoke::kMaxPictureBytes).
std::wstring PictureText(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA attributes{};
    if (path.empty() || !GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &attributes))
        return {};
    const uint64_t size = static_cast<uint64_t>(attributes.nFileSizeHigh) << 32 | attributes.nFileSizeLow;
    std::wstring text;
    if (!appvoke::PictureFits(size) || !CBase64::EncodeFile(path.c_str(), text))
        return {};
    return text;
}

}  // namespace

bool CAppvoke::InitInstance() {
    try {
        switch (appvoke::ParseRequest(CommandLineArgs())) {
            case appvoke::Request::Note:
                Activate(storeapps::kOrvoPaperAppId, appvoke::kPaperArgument);
                break;
            case appvoke::Request::Clip:
                ExecuteClip();
                break;
            case appvoke::Request::None:
                break;
        }
    } catch (...) {
        // Out of memory building the argument: nothing is activated.
    }
    return false;
}

void CAppvoke::ExecuteClip() {
    bool captured = false;
    const std::wstring capture = CaptureToFile(&captured);
    if (!captured)
        return;
    const std::wstring information = ForegroundPageInformation();
    // Only a file this run wrote is read back: a failed write must not send an earlier screen.
    Activate(storeapps::kOrvoClipAppId, appvoke::ClipArgument(information, PictureText(capture)));
}

std::wstring CAppvoke::ForegroundPageInformation() {
    // The query runs on a thread of its own with its own apartment: a browser that answers the
    // request and then hangs inside the document's property would otherwise hold Appvoke in
    // the cross-process call for ever (only the message has a time-out). A query not done
    // within kPageQueryLimitMs is left behind; the process ends with it.
    struct Query {
        HWND foreground = nullptr;
        std::wstring information;
        UniqueKernelHandle done{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    };
    auto query = std::make_shared<Query>();
    query->foreground = GetForegroundWindow();
    if (!query->done)
        return appvoke::kDefaultPageInformation;
    std::thread worker;
    try {
        worker = std::thread([query] {
            try {
                query->information = PageInformationOf(query->foreground);
            } catch (...) {
            }
            SetEvent(query->done.get());
        });
    } catch (...) {
        return appvoke::kDefaultPageInformation;
    }
    if (WaitForSingleObject(query->done.get(), kPageQueryLimitMs) != WAIT_OBJECT_0) {
        worker.detach();
        return appvoke::kDefaultPageInformation;
    }
    worker.join();
    return query->information.empty() ? std::wstring(appvoke::kDefaultPageInformation) : query->information;
}

std::wstring CAppvoke::PageInformationOf(HWND foreground) {
    ComApartment com(COINIT_APARTMENTTHREADED);
    if (!ComUsable(com))
        return {};
    const std::optional<browserpage::Page> page = browserpage::FindPage(foreground, browserpage::BrowserExecutables());
    if (!page)
        return {};
    appvoke::BrowserPage found;
    found.left = page->screen.left;
    found.top = page->screen.top;
    found.width = page->screen.right - page->screen.left;
    found.height = page->screen.bottom - page->screen.top;
    found.address = std::wstring_view(page->address.get(), SysStringLen(page->address.get()));
    return appvoke::PageInformation(found);
}

void CAppvoke::Activate(const wchar_t* appId, const std::wstring& arguments) {
    ComApartment com(COINIT_APARTMENTTHREADED);
    if (!ComUsable(com))
        return;
    ActivateStoreAppInApartment(appId, arguments.c_str(), 0);
}
