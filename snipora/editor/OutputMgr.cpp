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

#include "common/TempClipFiles.h"
#include "framework/UniqueHandle.h"
#include "snipora/editor/ClipboardOffer.h"
#include "snipora/editor/FileWrite.h"
#include "snipora/logic/DibV5Block.h"
#include "snipora/logic/GifEncoder.h"
#include "snipora/logic/GifPalette.h"
#include "snipora/logic/PartialFile.h"
#include "snipora/logic/PngEncoder.h"
#include "snipora/logic/WriteGate.h"

using Microsoft::WRL::ComPtr;

namespace {

std::wstring GdiplusErrorText(Gdiplus::Status status) {
    switch (status) {
        case Gdiplus::OutOfMemory:
            return L"Not enough memory to encode the picture.";
        case Gdiplus::Win32Error:
            return filewrite::Win32ErrorText(GetLastError());
        case Gdiplus::FileNotFound:
            return filewrite::Win32ErrorText(ERROR_PATH_NOT_FOUND);
        case Gdiplus::AccessDenied:
            return filewrite::Win32ErrorText(ERROR_ACCESS_DENIED);
        case Gdiplus::UnknownImageFormat:
        case Gdiplus::NotImplemented:
            return L"No image encoder for this format.";
        default:
            return L"The image encoder failed (GDI+ status " + std::to_wstring(static_cast<int>(status)) + L").";
    }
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

// An IStream over a byte vector, for the GDI+ encoders to write into. (The stream of
// CreateStreamOnHGlobal grows to the exact size at every write under Wine, copying everything
// written so far each time: quadratic in the size of the file.)
class VectorStream final : public IStream {
public:
    explicit VectorStream(size_t expected) { bytes_.reserve(expected); }

    std::vector<uint8_t> Take() { return std::move(bytes_); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_ISequentialStream || iid == IID_IStream) {
            *out = static_cast<IStream*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE Read(void* into, ULONG count, ULONG* read) override {
        const size_t available = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
        const ULONG n = static_cast<ULONG>(std::min<size_t>(count, available));
        if (n)
            std::memcpy(into, bytes_.data() + position_, n);
        position_ += n;
        if (read)
            *read = n;
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Write(const void* from, ULONG count, ULONG* written) override {
        if (written)
            *written = 0;
        if (count == 0)
            return S_OK;
        if (!from)
            return STG_E_INVALIDPOINTER;
        try {
            const auto* data = static_cast<const uint8_t*>(from);
            if (position_ == bytes_.size()) {
                bytes_.insert(bytes_.end(), data, data + count);
            } else {
                if (position_ + count > bytes_.size())
                    bytes_.resize(position_ + count);
                std::memcpy(bytes_.data() + position_, data, count);
            }
        } catch (...) {
            return STG_E_MEDIUMFULL;
        }
        position_ += count;
        if (written)
            *written = count;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* result) override {
        int64_t base = 0;
        if (origin == STREAM_SEEK_CUR)
            base = static_cast<int64_t>(position_);
        else if (origin == STREAM_SEEK_END)
            base = static_cast<int64_t>(bytes_.size());
        else if (origin != STREAM_SEEK_SET)
            return STG_E_INVALIDFUNCTION;
        const int64_t target = base + move.QuadPart;
        if (target < 0 || target > 0x7FFFFFFF)
            return STG_E_INVALIDFUNCTION;
        position_ = static_cast<size_t>(target);
        if (result)
            result->QuadPart = position_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override {
        if (size.QuadPart > 0x7FFFFFFF)
            return STG_E_MEDIUMFULL;
        try {
            bytes_.resize(static_cast<size_t>(size.QuadPart));
        } catch (...) {
            return STG_E_MEDIUMFULL;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override {
        if (!stat)
            return STG_E_INVALIDPOINTER;
        *stat = STATSTG{};
        stat->type = STGTY_STREAM;
        stat->cbSize.QuadPart = bytes_.size();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

private:
    ~VectorStream() = default;

    std::atomic<ULONG> refs_{1};
    std::vector<uint8_t> bytes_;
    size_t position_ = 0;
};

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

std::vector<uint8_t> COutputMgr::Encode(Gdiplus::Image& image, const wchar_t* mime, std::wstring* error) const {
    CLSID clsid{};
    if (FindEncoderClsid(mime, &clsid) < 0) {
        *error = L"No image encoder for this format.";
        return {};
    }
    // Room for a typical file up front (a byte a pixel is more than screens need): fewer
    // reallocations, each of which copies everything written so far.
    const uint64_t expected = static_cast<uint64_t>(image.GetWidth()) * image.GetHeight() + 65536;
    ComPtr<VectorStream> stream;
    try {
        stream.Attach(new VectorStream(static_cast<size_t>(std::min<uint64_t>(expected, 0x7FFFFFFF))));
    } catch (...) {
        *error = GdiplusErrorText(Gdiplus::OutOfMemory);
        return {};
    }
    const Gdiplus::Status status = image.Save(stream.Get(), &clsid, nullptr);
    if (status != Gdiplus::Ok) {
        *error = GdiplusErrorText(status);
        return {};
    }
    std::vector<uint8_t> bytes = stream->Take();
    if (bytes.empty()) {
        // An encoder that reports success but wrote nothing must not replace a file.
        *error = L"The image encoder wrote an empty file.";
        return {};
    }
    return bytes;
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
        const std::vector<uint8_t> bytes = Encode(*prepared_, png ? L"image/png" : L"image/jpeg", &report.error);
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
