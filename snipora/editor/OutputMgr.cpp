#include "snipora/editor/OutputMgr.h"

#include <shlobj.h>
#include <shobjidl.h>
#include <wrl/client.h>

#include <atomic>
#include <cstring>
#include <exception>
#include <thread>
#include <utility>
#include <vector>

#include "common/ImageFiles.h"
#include "common/TempClipFiles.h"
#include "framework/UniqueHandle.h"
#include "snipora/editor/ClipboardOffer.h"
#include "snipora/editor/FileWrite.h"
#include "snipora/logic/DibV5Block.h"
#include "snipora/logic/GifEncoder.h"
#include "snipora/logic/GifPalette.h"
#include "snipora/logic/PngEncoder.h"
#include "snipora/logic/WriteGate.h"

using Microsoft::WRL::ComPtr;

namespace {

using imagefiles::GdiplusErrorText;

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

constexpr wchar_t kClosingError[] = L"Snipora is closing.";

}  // namespace

COutputMgr::~COutputMgr() {
    DropPrepared();
}

void COutputMgr::SetSource(Gdiplus::Bitmap* source, const RECT& rect) {
    DropPrepared();  // unlocks the previous source
    source_ = source;
    rect_ = rect;
}

std::wstring COutputMgr::TempFilePath(const wchar_t* name) {
    return tempclip::FilePath(name, /*createFolder=*/true);
}

void COutputMgr::ExitProcessAfterWrites(UINT exitCode, DWORD graceMs) {
    // What Copy only promised is handed to the clipboard first: it would go with the process.
    CClipboardOffer::RenderAll(graceMs);
    filewrite::Writes().CloseAndWait(std::chrono::milliseconds(graceMs));
    ExitProcess(exitCode);
}

int COutputMgr::FindEncoderClsid(const wchar_t* mime, CLSID* clsid) {
    return imagefiles::FindEncoderClsid(mime, clsid);
}

void COutputMgr::DropPrepared() {
    prepared_.reset();  // before the pixels it may wrap
    if (sourceLocked_ && source_)
        source_->UnlockBits(&locked_);
    sourceLocked_ = false;
    locked_ = Gdiplus::BitmapData{};
    rows_ = nullptr;
    stride_ = width_ = height_ = 0;
}

bool COutputMgr::PreparePngImage() {
    DropPrepared();
    Gdiplus::Rect area;
    if (!ClampedRect(source_, rect_, &area))
        return false;
    // The pixels are used where they are: the area outside the clip's shape is already
    // transparent white in the source, and nothing is resampled or blended. A fresh copy of a
    // full screen costs more than all the rest under Wine, where first use of new memory is
    // slow.
    if (source_->LockBits(&area, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &locked_) != Gdiplus::Ok)
        return false;
    sourceLocked_ = true;
    if (locked_.Stride < area.Width * 4 || !locked_.Scan0) {
        DropPrepared();
        return false;
    }
    auto image = std::make_unique<Gdiplus::Bitmap>(area.Width, area.Height, locked_.Stride, PixelFormat32bppARGB,
                                                   static_cast<BYTE*>(locked_.Scan0));
    if (image->GetLastStatus() != Gdiplus::Ok) {
        DropPrepared();
        return false;
    }
    rows_ = static_cast<const uint8_t*>(locked_.Scan0);
    stride_ = locked_.Stride;
    width_ = area.Width;
    height_ = area.Height;
    prepared_ = std::move(image);
    return true;
}

bool COutputMgr::PrepareJpegImage() {
    DropPrepared();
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
        const auto* src = reinterpret_cast<const uint32_t*>(static_cast<const BYTE*>(from.Scan0) +
                                                            static_cast<ptrdiff_t>(y) * from.Stride);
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

COutputMgr::SaveReport COutputMgr::WriteFile(const savetarget::Target& target) {
    SaveReport report;
    report.path = target.path;
    report.outcome = SaveOutcome::Failed;
    WriteGate::Pass pass(filewrite::Writes());
    if (!pass) {
        report.error = kClosingError;
        return report;
    }
    const bool png = target.format == savetarget::Format::Png;
    if (!(png ? PreparePngImage() : PrepareJpegImage())) {
        report.error = L"The clip is empty or could not be prepared.";
        return report;
    }
    try {
        const std::vector<uint8_t> bytes = imagefiles::Encode(*prepared_, png ? L"image/png" : L"image/jpeg", &report.error);
        DropPrepared();
        if (!bytes.empty() &&
            filewrite::WriteBytesAtomically(target.path, bytes, filewrite::Durability::Flushed, &report.error))
            report.outcome = SaveOutcome::Saved;
    } catch (...) {
        DropPrepared();
        report.error = GdiplusErrorText(Gdiplus::OutOfMemory);
    }
    return report;
}

COutputMgr::SaveReport COutputMgr::SaveAs(HWND owner, const std::function<bool(const std::wstring&)>& confirmReplace) {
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

std::vector<uint8_t> COutputMgr::EncodePng() const {
    // Our own encoder: GDI+'s takes several times as long for a full screen under Wine.
    return rows_ ? png::Encode(rows_, width_, height_, stride_) : std::vector<uint8_t>();
}

std::vector<uint8_t> COutputMgr::MakeGif() const {
    if (!rows_)
        return {};
    // GDI+'s own GIF encoder takes most of a second for a full screen under Wine, writes an
    // empty file from 24/32-bit images there, and quantises with a fixed halftone palette on
    // Windows: the palette and the file are our own.
    return gif::Encode(gif::Quantize(reinterpret_cast<const uint32_t*>(rows_), width_, height_, stride_ / 4));
}

bool COutputMgr::SaveGifFile(const std::wstring& path) {
    WriteGate::Pass pass(filewrite::Writes());
    std::wstring error;
    return pass && filewrite::WriteBytesAtomically(path, MakeGif(), filewrite::Durability::Cached, &error);
}

HGLOBAL COutputMgr::MakeClipboardBlock(const std::vector<uint8_t>& bytes) {
    return clipformats::MakeBlock(bytes);
}

HGLOBAL COutputMgr::MakeDibV5() const {
    return clipformats::MakeDibV5({rows_, width_, height_, stride_});
}

HBITMAP COutputMgr::MakeDdb() const {
    return clipformats::MakeDdb({rows_, width_, height_, stride_});
}

bool COutputMgr::CopyToClipboard() {
    try {
        WriteGate::Pass pass(filewrite::Writes());
        if (!pass || !PreparePngImage())
            return false;
        // The offer copies the clip: the source may change (the Edge clip's brushes) while
        // the formats are still to be made.
        const bool copied = CClipboardOffer::Offer({rows_, width_, height_, stride_}, TempFilePath(L"Cut.png"),
                                                   TempFilePath(L"Cut.gif"));
        DropPrepared();
        return copied;
    } catch (...) {
        // Out of memory for the copy of the clip: nothing was put on the clipboard.
        DropPrepared();
        return false;
    }
}

std::wstring COutputMgr::SaveTempPng(Gdiplus::Bitmap* result, const RECT& rect) {
    WriteGate::Pass pass(filewrite::Writes());
    if (!pass)
        return {};
    COutputMgr output;
    output.SetSource(result, rect);
    const std::wstring path = TempFilePath(L"Cut.png");
    if (path.empty() || !output.PreparePngImage())
        return {};
    try {
        std::wstring error;
        return filewrite::WriteBytesAtomically(path, output.EncodePng(), filewrite::Durability::Cached, &error)
                   ? path
                   : std::wstring();
    } catch (...) {
        return {};
    }
}
