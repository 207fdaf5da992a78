#include "snipora/editor/ClipboardOffer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <future>
#include <memory>
#include <system_error>

#include "framework/Boundary.h"
#include "framework/UniqueHandle.h"
#include "snipora/editor/FileWrite.h"
#include "snipora/logic/DibV5Block.h"
#include "snipora/logic/GifEncoder.h"
#include "snipora/logic/GifPalette.h"
#include "snipora/logic/PngEncoder.h"

namespace clipformats {

HGLOBAL MakeBlock(const std::vector<uint8_t>& bytes) {
    if (bytes.empty())
        return nullptr;
    UniqueGlobal memory(GlobalAlloc(GMEM_MOVEABLE, bytes.size()));
    if (!memory)
        return nullptr;
    void* target = GlobalLock(memory.get());
    if (!target)
        return nullptr;
    std::memcpy(target, bytes.data(), bytes.size());
    GlobalUnlock(memory.get());
    return memory.release();
}

HGLOBAL MakeDibV5(const PixelRows& clip) {
    if (!clip.rows)
        return nullptr;
    const int blockStride = clip.width * 4;
    const size_t size = dibv5::Size(clip.width, clip.height, blockStride);
    if (size == 0)
        return nullptr;
    UniqueGlobal memory(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, size));
    if (!memory)
        return nullptr;
    auto* block = static_cast<uint8_t*>(GlobalLock(memory.get()));
    if (!block)
        return nullptr;
    const bool written = dibv5::Write(clip.rows, clip.width, clip.height, clip.stride, blockStride, block, size);
    GlobalUnlock(memory.get());
    return written ? memory.release() : nullptr;
}

HBITMAP MakeDdb(const PixelRows& clip) {
    if (!clip.rows || clip.width <= 0 || clip.height <= 0)
        return nullptr;
    HDC screen = GetDC(nullptr);
    if (!screen)
        return nullptr;
    UniqueBitmap ddb(CreateCompatibleBitmap(screen, clip.width, clip.height));
    // The clip laid over opaque white, as the JPEG and GIF images are, handed to the bitmap a
    // band of rows at a time: one small buffer instead of a second full-size image.
    constexpr int kBandRows = 64;
    const int bandRows = std::min(kBandRows, clip.height);
    // The whole image described bottom-up, as SetDIBits numbers its scan lines: a band is the
    // lines from `first` (its bottom row) upwards, stored bottom row first.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = clip.width;
    info.bmiHeader.biHeight = clip.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    bool ok = static_cast<bool>(ddb);
    std::vector<uint32_t> band;
    try {
        if (ok)
            band.resize(static_cast<size_t>(clip.width) * bandRows);
    } catch (...) {
        ok = false;
    }
    for (int top = 0; ok && top < clip.height; top += bandRows) {
        const int rows = std::min(bandRows, clip.height - top);
        for (int i = 0; i < rows; ++i) {
            const int y = top + rows - 1 - i;
            const auto* src = reinterpret_cast<const uint32_t*>(clip.rows + static_cast<size_t>(y) * clip.stride);
            uint32_t* dst = band.data() + static_cast<size_t>(i) * clip.width;
            for (int x = 0; x < clip.width; ++x)
                dst[x] = gif::OverWhite(src[x]);
        }
        const UINT first = static_cast<UINT>(clip.height - top - rows);
        ok = SetDIBits(screen, ddb.get(), first, static_cast<UINT>(rows), band.data(), &info, DIB_RGB_COLORS) == rows;
    }
    ReleaseDC(nullptr, screen);
    return ok ? ddb.release() : nullptr;
}

}  // namespace clipformats

namespace {

using Bytes = std::vector<uint8_t>;

// Clipboard patience: another program may hold the clipboard open for a moment (a clipboard
// manager reading what we put there, a viewer).
constexpr DWORD kClipboardPatienceMs = 500;
constexpr DWORD kClipboardRetryMs = 10;

// Asks the offer's window, from any thread, to hand over everything it promised.
constexpr UINT kRenderAllMessage = WM_APP + 1;

bool OpenClipboardPatiently(HWND owner) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (OpenClipboard(owner))
            return true;
        if (GetTickCount() - start >= kClipboardPatienceMs)
            return false;
        Sleep(kClipboardRetryMs);
    }
}

// A copy of the clip, rows packed.
struct Snapshot {
    explicit Snapshot(const clipformats::PixelRows& clip)
        : width(clip.width), height(clip.height), pixels(static_cast<size_t>(clip.width) * 4 * clip.height) {
        const size_t rowBytes = static_cast<size_t>(width) * 4;
        for (int y = 0; y < height; ++y)
            std::memcpy(pixels.data() + y * rowBytes, clip.rows + static_cast<size_t>(y) * clip.stride, rowBytes);
    }
    clipformats::PixelRows Rows() const { return {pixels.data(), width, height, width * 4}; }

    int width;
    int height;
    Bytes pixels;
};

Bytes EncodePng(const Snapshot& clip) {
    return png::Encode(clip.pixels.data(), clip.width, clip.height, clip.width * 4);
}

Bytes EncodeGif(const Snapshot& clip) {
    return gif::Encode(
        gif::Quantize(reinterpret_cast<const uint32_t*>(clip.pixels.data()), clip.width, clip.height, clip.width));
}

// Encodes the clip on a thread of its own and writes the bytes to `path` (when not empty) the
// way the temporary clip files are written. When no thread can be started the work runs when
// the bytes are first asked for.
std::shared_future<Bytes> Encode(std::shared_ptr<const Snapshot> clip,
                                 Bytes (*encode)(const Snapshot&),
                                 std::wstring path) {
    auto work = [clip = std::move(clip), encode, path = std::move(path)] {
        Bytes bytes = encode(*clip);
        if (!path.empty()) {
            WriteGate::Pass pass(filewrite::Writes());
            std::wstring error;
            if (pass)
                filewrite::WriteBytesAtomically(path, bytes, filewrite::Durability::Cached, &error);
        }
        return bytes;
    };
    try {
        return std::async(std::launch::async, work).share();
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, work).share();
    }
}

// The formats in the order they are put on the clipboard.
enum Format { kPng, kBitmap, kDibV5, kGif, kFormatCount };

UINT ClipboardFormat(Format format) {
    switch (format) {
        case kPng:
            return RegisterClipboardFormatW(L"PNG");
        case kBitmap:
            return CF_BITMAP;
        case kDibV5:
            return CF_DIBV5;
        default:
            return RegisterClipboardFormatW(L"GIF");
    }
}

// What the clipboard was promised. Only the window's thread touches it.
struct Offered {
    std::shared_ptr<const Snapshot> clip;
    std::shared_future<Bytes> png;
    std::shared_future<Bytes> gif;
    std::array<bool, kFormatCount> handedOver{};
};

std::unique_ptr<Offered> g_offered;
std::atomic<HWND> g_window{nullptr};

// The data for `format`, or null when it cannot be made (the program that asked gets nothing).
HANDLE Make(const Offered& offered, Format format) {
    try {
        switch (format) {
            case kPng:
                return clipformats::MakeBlock(offered.png.get());
            case kBitmap:
                return clipformats::MakeDdb(offered.clip->Rows());
            case kDibV5:
                return clipformats::MakeDibV5(offered.clip->Rows());
            default:
                return clipformats::MakeBlock(offered.gif.get());
        }
    } catch (...) {
        return nullptr;  // out of memory while encoding
    }
}

// Hands `format` to the open clipboard (or to the one asking through WM_RENDERFORMAT).
void HandOver(Format format) {
    if (!g_offered || g_offered->handedOver[format])
        return;
    HANDLE data = Make(*g_offered, format);
    if (!data)
        return;
    if (SetClipboardData(ClipboardFormat(format), data)) {
        g_offered->handedOver[format] = true;
        return;
    }
    if (format == kBitmap)
        DeleteObject(data);
    else
        GlobalFree(data);
}

void HandOverEverything(HWND window) {
    if (!g_offered)
        return;
    if (OpenClipboardPatiently(window)) {
        if (GetClipboardOwner() == window)
            for (int f = 0; f < kFormatCount; ++f)
                HandOver(static_cast<Format>(f));
        CloseClipboard();
    }
    g_offered.reset();
}

LRESULT CALLBACK OfferProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return CallGuarded(
        [&]() -> LRESULT {
            switch (message) {
                case WM_RENDERFORMAT:
                    for (int f = 0; f < kFormatCount; ++f)
                        if (ClipboardFormat(static_cast<Format>(f)) == static_cast<UINT>(wParam))
                            HandOver(static_cast<Format>(f));
                    return 0;
                case WM_RENDERALLFORMATS:
                case kRenderAllMessage:
                    HandOverEverything(window);
                    return 0;
                case WM_DESTROYCLIPBOARD:
                    // The clipboard was emptied: the promises are void.
                    g_offered.reset();
                    return 0;
                case WM_DESTROY:
                    g_window = nullptr;
                    break;
            }
            return DefWindowProcW(window, message, wParam, lParam);
        },
        [&] { return DefWindowProcW(window, message, wParam, lParam); });
}

HWND EnsureWindow() {
    if (HWND window = g_window.load())
        return window;
    HINSTANCE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&OfferProc), &module);
    constexpr wchar_t kClass[] = L"SniporaClipboardOffer";
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = OfferProc;
    wc.hInstance = module;
    wc.lpszClassName = kClass;
    RegisterClassExW(&wc);  // fails harmlessly when already registered
    // A message-only window: never shown, not enumerated, alive as long as the process.
    HWND window = CreateWindowExW(0, kClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module, nullptr);
    g_window = window;
    return window;
}

}  // namespace

bool CClipboardOffer::Offer(const clipformats::PixelRows& clip,
                            const std::wstring& pngPath,
                            const std::wstring& gifPath) {
    if (!clip.rows || clip.width <= 0 || clip.height <= 0 || clip.stride < clip.width * 4)
        return false;
    auto offered = std::make_unique<Offered>();
    offered->clip = std::make_shared<const Snapshot>(clip);
    offered->png = Encode(offered->clip, EncodePng, pngPath);
    offered->gif = Encode(offered->clip, EncodeGif, gifPath);

    HWND window = EnsureWindow();
    if (!window || !OpenClipboardPatiently(window))
        return false;
    if (!EmptyClipboard()) {  // our own earlier offer ends here (WM_DESTROYCLIPBOARD)
        CloseClipboard();
        return false;
    }
    g_offered = std::move(offered);
    int placed = 0;
    for (int f = 0; f < kFormatCount; ++f) {
        const UINT format = ClipboardFormat(static_cast<Format>(f));
        SetClipboardData(format, nullptr);
        placed += IsClipboardFormatAvailable(format) ? 1 : 0;
    }
    CloseClipboard();
    return placed == kFormatCount;
}

void CClipboardOffer::RenderAll(DWORD timeoutMs) {
    if (HWND window = g_window.load()) {
        DWORD_PTR ignored = 0;
        SendMessageTimeoutW(window, kRenderAllMessage, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, timeoutMs, &ignored);
    }
}

HWND CClipboardOffer::Window() {
    return g_window.load();
}
