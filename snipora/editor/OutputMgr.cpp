#include "snipora/editor/OutputMgr.h"

#include <shlobj.h>
#include <shlwapi.h>
#include <shobjidl.h>
#include <wrl/client.h>

#include <cstring>
#include <vector>

#include "framework/UniqueHandle.h"
#include "snipora/logic/DibV5Block.h"
#include "snipora/logic/GifPalette.h"

using Microsoft::WRL::ComPtr;

namespace {

std::wstring Win32ErrorText(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
        reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring result = length ? std::wstring(text, length) : L"Error " + std::to_wstring(code);
    LocalFree(text);
    while (!result.empty() && (result.back() == L'\n' || result.back() == L'\r' || result.back() == L' '))
        result.pop_back();
    return result;
}

std::wstring GdiplusErrorText(Gdiplus::Status status) {
    switch (status) {
    case Gdiplus::OutOfMemory: return L"Not enough memory to encode the picture.";
    case Gdiplus::Win32Error: return Win32ErrorText(GetLastError());
    case Gdiplus::FileNotFound: return Win32ErrorText(ERROR_PATH_NOT_FOUND);
    case Gdiplus::AccessDenied: return Win32ErrorText(ERROR_ACCESS_DENIED);
    case Gdiplus::UnknownImageFormat:
    case Gdiplus::NotImplemented: return L"No image encoder for this format.";
    default: return L"The image encoder failed (GDI+ status " + std::to_wstring(static_cast<int>(status)) + L").";
    }
}

std::wstring FolderOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
}

ULONGLONG FileSize(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    return (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// The clip rectangle cut to the source; empty when nothing of it remains.
bool ClampedRect(Gdiplus::Bitmap* source, const RECT& r, Gdiplus::Rect* out) {
    if (!source)
        return false;
    const LONG w = static_cast<LONG>(source->GetWidth()), h = static_cast<LONG>(source->GetHeight());
    const LONG left = std::max<LONG>(r.left, 0), top = std::max<LONG>(r.top, 0);
    const LONG right = std::min<LONG>(r.right, w), bottom = std::min<LONG>(r.bottom, h);
    if (right <= left || bottom <= top)
        return false;
    *out = Gdiplus::Rect(left, top, right - left, bottom - top);
    return true;
}

}  // namespace

COutputMgr::~COutputMgr() = default;

void COutputMgr::SetSource(Gdiplus::Bitmap* source, const RECT& rect) {
    source_ = source;
    rect_ = rect;
}

std::wstring COutputMgr::TempFilePath(const wchar_t* name) {
    wchar_t folder[MAX_PATH] = {};
    const DWORD length = ExpandEnvironmentStringsW(L"%TEMP%", folder, MAX_PATH);
    if (length == 0 || length > MAX_PATH)
        return {};
    wchar_t path[MAX_PATH] = {};
    wcscpy_s(path, folder);
    if (!PathAppendW(path, name))
        return {};
    return path;
}

int COutputMgr::FindEncoderClsid(const wchar_t* mime, CLSID* clsid) {
    UINT count = 0, size = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0)
        return -1;
    std::vector<BYTE> buffer(size);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    if (Gdiplus::GetImageEncoders(count, size, codecs) != Gdiplus::Ok)
        return -1;
    for (UINT i = 0; i < count; ++i) {
        if (codecs[i].MimeType && wcscmp(codecs[i].MimeType, mime) == 0) {
            if (clsid)
                *clsid = codecs[i].Clsid;
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool COutputMgr::PreparePngImage() {
    prepared_.reset();
    Gdiplus::Rect area;
    if (!ClampedRect(source_, rect_, &area))
        return false;
    auto image = std::make_unique<Gdiplus::Bitmap>(area.Width, area.Height, PixelFormat32bppARGB);
    if (image->GetLastStatus() != Gdiplus::Ok)
        return false;
    // A straight copy of the pixels: the area outside the clip's shape is already transparent
    // white in the source, and nothing is resampled or blended.
    Gdiplus::BitmapData from{}, to{};
    Gdiplus::Rect all(0, 0, area.Width, area.Height);
    if (source_->LockBits(&area, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &from) != Gdiplus::Ok)
        return false;
    if (image->LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB, &to) != Gdiplus::Ok) {
        source_->UnlockBits(&from);
        return false;
    }
    for (int y = 0; y < area.Height; ++y)
        std::memcpy(static_cast<BYTE*>(to.Scan0) + static_cast<ptrdiff_t>(y) * to.Stride,
                    static_cast<const BYTE*>(from.Scan0) + static_cast<ptrdiff_t>(y) * from.Stride,
                    static_cast<size_t>(area.Width) * 4);
    image->UnlockBits(&to);
    source_->UnlockBits(&from);
    prepared_ = std::move(image);
    return true;
}

bool COutputMgr::PrepareJpegImage() {
    prepared_.reset();
    Gdiplus::Rect area;
    if (!ClampedRect(source_, rect_, &area))
        return false;
    auto image = std::make_unique<Gdiplus::Bitmap>(area.Width, area.Height, PixelFormat24bppRGB);
    if (image->GetLastStatus() != Gdiplus::Ok)
        return false;
    Gdiplus::BitmapData from{}, to{};
    Gdiplus::Rect all(0, 0, area.Width, area.Height);
    if (source_->LockBits(&area, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &from) != Gdiplus::Ok)
        return false;
    if (image->LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat24bppRGB, &to) != Gdiplus::Ok) {
        source_->UnlockBits(&from);
        return false;
    }
    // Laid over opaque white: transparent parts become white.
    for (int y = 0; y < area.Height; ++y) {
        const auto* src =
            reinterpret_cast<const uint32_t*>(static_cast<const BYTE*>(from.Scan0) + static_cast<ptrdiff_t>(y) * from.Stride);
        BYTE* dst = static_cast<BYTE*>(to.Scan0) + static_cast<ptrdiff_t>(y) * to.Stride;
        for (int x = 0; x < area.Width; ++x) {
            const uint32_t c = gif::OverWhite(src[x]);
            dst[3 * x] = static_cast<BYTE>(c);
            dst[3 * x + 1] = static_cast<BYTE>(c >> 8);
            dst[3 * x + 2] = static_cast<BYTE>(c >> 16);
        }
    }
    image->UnlockBits(&to);
    source_->UnlockBits(&from);
    prepared_ = std::move(image);
    return true;
}

bool COutputMgr::SaveImageAtomically(Gdiplus::Image& image, const wchar_t* mime, const std::wstring& path,
                                     std::wstring* error) {
    CLSID clsid{};
    if (FindEncoderClsid(mime, &clsid) < 0) {
        *error = L"No image encoder for this format.";
        return false;
    }
    // The temporary file lives in the target's folder, so that the final rename stays on one
    // volume and replaces the target in one step.
    const std::wstring folder = FolderOf(path);
    wchar_t temp[MAX_PATH] = {};
    if (!GetTempFileNameW(folder.c_str(), L"snp", 0, temp)) {
        *error = Win32ErrorText(GetLastError());
        return false;
    }
    const Gdiplus::Status status = image.Save(temp, &clsid, nullptr);
    if (status != Gdiplus::Ok) {
        *error = GdiplusErrorText(status);
        DeleteFileW(temp);
        return false;
    }
    // An encoder that reports success but wrote nothing must not replace the user's file.
    if (FileSize(temp) == 0) {
        *error = L"The image encoder wrote an empty file.";
        DeleteFileW(temp);
        return false;
    }
    if (!MoveFileExW(temp, path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        *error = Win32ErrorText(GetLastError());
        DeleteFileW(temp);
        return false;
    }
    return true;
}

COutputMgr::SaveReport COutputMgr::WriteFile(const savetarget::Target& target) {
    SaveReport report;
    report.path = target.path;
    report.outcome = SaveOutcome::Failed;
    const bool png = target.format == savetarget::Format::Png;
    if (!(png ? PreparePngImage() : PrepareJpegImage())) {
        report.error = L"The clip is empty or could not be prepared.";
        return report;
    }
    if (SaveImageAtomically(*prepared_, png ? L"image/png" : L"image/jpeg", target.path, &report.error))
        report.outcome = SaveOutcome::Saved;
    prepared_.reset();
    return report;
}

COutputMgr::SaveReport COutputMgr::SaveAs(HWND owner,
                                           const std::function<bool(const std::wstring&)>& confirmReplace) {
    saved_ = false;
    SaveReport report;
    ComPtr<IFileSaveDialog> dialog;
    if (FAILED(CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&dialog)))) {
        report.outcome = SaveOutcome::Failed;
        report.error = L"The file dialog could not be opened.";
        return report;
    }
    const COMDLG_FILTERSPEC filters[] = {{L"PNG file (*.PNG)", L"*.PNG"}, {L"JPEG file (*.JPG)", L"*.JPG"}};
    dialog->SetFileTypes(2, filters);
    dialog->SetFileTypeIndex(1);
    dialog->SetDefaultExtension(L"PNG");
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    dialog->SetOptions(options | FOS_OVERWRITEPROMPT | FOS_FORCEFILESYSTEM);
    wchar_t pictures[MAX_PATH] = {};
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_MYPICTURES, nullptr, SHGFP_TYPE_CURRENT, pictures))) {
        ComPtr<IShellItem> folder;
        if (SUCCEEDED(SHCreateItemFromParsingName(pictures, nullptr, IID_PPV_ARGS(&folder))))
            dialog->SetFolder(folder.Get());
    }
    if (FAILED(dialog->Show(owner)))
        return report;  // cancelled
    ComPtr<IShellItem> item;
    wchar_t* chosen = nullptr;
    if (FAILED(dialog->GetResult(&item)) || FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &chosen))) {
        report.outcome = SaveOutcome::Failed;
        report.error = L"The chosen name is not a file in a folder.";
        return report;
    }
    const std::wstring chosenPath = chosen;
    CoTaskMemFree(chosen);
    UINT filterIndex = 1;
    dialog->GetFileTypeIndex(&filterIndex);
    dialog.Reset();

    const savetarget::Target target = savetarget::Resolve(chosenPath, static_cast<int>(filterIndex));
    // The dialog asked about overwriting the name it was given; a name we extended is asked
    // about here.
    if (target.extensionAppended && GetFileAttributesW(target.path.c_str()) != INVALID_FILE_ATTRIBUTES &&
        !(confirmReplace && confirmReplace(target.path)))
        return report;
    report = WriteFile(target);
    saved_ = report.outcome == SaveOutcome::Saved;
    return report;
}

bool COutputMgr::SaveGifFile(const std::wstring& path) {
    if (!prepared_)
        return false;
    const int w = static_cast<int>(prepared_->GetWidth()), h = static_cast<int>(prepared_->GetHeight());
    Gdiplus::BitmapData data{};
    Gdiplus::Rect all(0, 0, w, h);
    if (prepared_->LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok)
        return false;
    const gif::IndexedImage indexed =
        gif::Quantize(static_cast<const uint32_t*>(data.Scan0), w, h, data.Stride / 4);
    prepared_->UnlockBits(&data);
    if (indexed.palette.empty())
        return false;

    // GDI+'s own GIF path quantises 24/32-bit images with a fixed halftone palette on Windows
    // and writes an empty file under Wine: it gets an 8-bit image with our palette instead.
    Gdiplus::Bitmap gifImage(w, h, PixelFormat8bppIndexed);
    if (gifImage.GetLastStatus() != Gdiplus::Ok)
        return false;
    std::vector<BYTE> paletteBytes(sizeof(Gdiplus::ColorPalette) + 256 * sizeof(Gdiplus::ARGB));
    auto* palette = reinterpret_cast<Gdiplus::ColorPalette*>(paletteBytes.data());
    palette->Flags = 0;
    palette->Count = static_cast<UINT>(indexed.palette.size());
    for (size_t i = 0; i < indexed.palette.size(); ++i)
        palette->Entries[i] = indexed.palette[i];
    if (gifImage.SetPalette(palette) != Gdiplus::Ok)
        return false;
    Gdiplus::BitmapData out{};
    if (gifImage.LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat8bppIndexed, &out) != Gdiplus::Ok)
        return false;
    for (int y = 0; y < h; ++y)
        std::memcpy(static_cast<BYTE*>(out.Scan0) + static_cast<ptrdiff_t>(y) * out.Stride,
                    indexed.indices.data() + static_cast<size_t>(y) * w, static_cast<size_t>(w));
    gifImage.UnlockBits(&out);
    std::wstring error;
    return SaveImageAtomically(gifImage, L"image/gif", path, &error);
}

HGLOBAL COutputMgr::MakeDibV5() const {
    if (!prepared_)
        return nullptr;
    const int w = static_cast<int>(prepared_->GetWidth()), h = static_cast<int>(prepared_->GetHeight());
    Gdiplus::BitmapData data{};
    Gdiplus::Rect all(0, 0, w, h);
    if (prepared_->LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok)
        return nullptr;
    const std::vector<uint8_t> block =
        dibv5::Build(static_cast<const uint8_t*>(data.Scan0), w, h, data.Stride);
    prepared_->UnlockBits(&data);
    if (block.empty())
        return nullptr;
    UniqueGlobal memory(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, block.size()));
    if (!memory)
        return nullptr;
    void* target = GlobalLock(memory.get());
    if (!target)
        return nullptr;
    std::memcpy(target, block.data(), block.size());
    GlobalUnlock(memory.get());
    return memory.release();
}

HBITMAP COutputMgr::MakeDdbFromFile(const std::wstring& path) {
    HBITMAP dib = nullptr;
    {
        // Scoped: the file stays locked while GDI+ holds the bitmap.
        Gdiplus::Bitmap file(path.c_str());
        if (file.GetLastStatus() != Gdiplus::Ok || file.GetHBITMAP(Gdiplus::Color(255, 255, 255, 255), &dib) != Gdiplus::Ok)
            return nullptr;
    }
    UniqueBitmap dibOwner(dib);
    BITMAP info{};
    if (!GetObjectW(dib, sizeof(info), &info))
        return nullptr;
    HDC screen = GetDC(nullptr);
    if (!screen)
        return nullptr;
    UniqueBitmap ddb(CreateCompatibleBitmap(screen, info.bmWidth, info.bmHeight));
    UniqueMemoryDc from(CreateCompatibleDC(screen)), to(CreateCompatibleDC(screen));
    ReleaseDC(nullptr, screen);
    if (!ddb || !from || !to)
        return nullptr;
    HGDIOBJ oldFrom = SelectObject(from.get(), dib);
    HGDIOBJ oldTo = SelectObject(to.get(), ddb.get());
    const BOOL copied = BitBlt(to.get(), 0, 0, info.bmWidth, info.bmHeight, from.get(), 0, 0, SRCCOPY);
    SelectObject(from.get(), oldFrom);
    SelectObject(to.get(), oldTo);
    return copied ? ddb.release() : nullptr;
}

HGLOBAL COutputMgr::ReadFileToClipboardBlock(const std::wstring& path, const wchar_t* formatName, UINT* format) {
    *format = RegisterClipboardFormatW(formatName);
    UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return nullptr;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart <= 0 || size.QuadPart > 0x7FFFFFFF)
        return nullptr;
    UniqueGlobal memory(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(size.QuadPart)));
    if (!memory)
        return nullptr;
    void* target = GlobalLock(memory.get());
    if (!target)
        return nullptr;
    DWORD read = 0;
    const BOOL ok = ReadFile(file.get(), target, static_cast<DWORD>(size.QuadPart), &read, nullptr);
    GlobalUnlock(memory.get());
    if (!ok || read != static_cast<DWORD>(size.QuadPart))
        return nullptr;
    return memory.release();
}

bool COutputMgr::CopyToClipboard() {
    const std::wstring pngPath = TempFilePath(L"Cut.png");
    const std::wstring gifPath = TempFilePath(L"Cut.gif");
    if (!PreparePngImage())
        return false;
    std::wstring error;
    const bool pngWritten = !pngPath.empty() && SaveImageAtomically(*prepared_, L"image/png", pngPath, &error);
    const bool gifWritten = !gifPath.empty() && SaveGifFile(gifPath);

    UINT pngFormat = 0, gifFormat = 0;
    UniqueGlobal png(pngWritten ? ReadFileToClipboardBlock(pngPath, L"PNG", &pngFormat) : nullptr);
    UniqueGlobal gifBlock(gifWritten ? ReadFileToClipboardBlock(gifPath, L"GIF", &gifFormat) : nullptr);
    UniqueBitmap ddb(pngWritten ? MakeDdbFromFile(pngPath) : nullptr);
    UniqueGlobal dib(MakeDibV5());
    prepared_.reset();

    if (!OpenClipboard(nullptr))
        return false;
    EmptyClipboard();
    bool any = false;
    // The clipboard owns what it accepted; what it refused is still ours to free.
    if (png && SetClipboardData(pngFormat, png.get())) {
        png.release();
        any = true;
    }
    if (ddb && SetClipboardData(CF_BITMAP, ddb.get())) {
        ddb.release();
        any = true;
    }
    if (dib && SetClipboardData(CF_DIBV5, dib.get())) {
        dib.release();
        any = true;
    }
    if (gifBlock && SetClipboardData(gifFormat, gifBlock.get())) {
        gifBlock.release();
        any = true;
    }
    CloseClipboard();
    return any;
}

std::wstring COutputMgr::SaveTempPng(Gdiplus::Bitmap* result, const RECT& rect) {
    COutputMgr output;
    output.SetSource(result, rect);
    const std::wstring path = TempFilePath(L"Cut.png");
    if (path.empty() || !output.PreparePngImage())
        return {};
    std::wstring error;
    return SaveImageAtomically(*output.prepared_, L"image/png", path, &error) ? path : std::wstring();
}
