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
#include "snipora/logic/DibV5Block.h"
#include "snipora/logic/GifEncoder.h"
#include "snipora/logic/GifPalette.h"
#include "snipora/logic/PartialFile.h"
#include "snipora/logic/PngEncoder.h"
#include "snipora/logic/WriteGate.h"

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

// Every file write of the process passes this gate; the shutdown path closes it. Never
// destroyed: the watcher thread may still wait on it while the process ends.
WriteGate& Writes() {
    static WriteGate* gate = new WriteGate;
    return *gate;
}

constexpr wchar_t kClosingError[] = L"Snipora is closing.";

// Clipboard patience: another program may hold the clipboard open for a moment (a clipboard
// manager reading what we put there, a viewer).
constexpr DWORD kClipboardPatienceMs = 500;
constexpr DWORD kClipboardRetryMs = 10;

uint64_t AsUint64(const FILETIME& t) {
    return static_cast<uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime;
}

// Removes our own temporary files that a process ended mid-save left in `folder`: only names
// that match our pattern exactly, only plain files (no folders, links or read-only files), and
// only when last written more than a minute ago, so that a save under way is never touched.
void RemoveStrayPartialFiles(const std::wstring& folder) {
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileExW((folder + L"\\" + partialfile::kSearchPattern).c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE)
        return;
    FILETIME nowTime{};
    GetSystemTimeAsFileTime(&nowTime);
    const uint64_t now = AsUint64(nowTime);
    constexpr DWORD kNotOurs = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_READONLY |
                               FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DEVICE;
    do {
        if ((found.dwFileAttributes & kNotOurs) || !partialfile::IsOurs(found.cFileName) ||
            !partialfile::IsStray(AsUint64(found.ftLastWriteTime), now))
            continue;
        DeleteFileW((folder + L"\\" + found.cFileName).c_str());
    } while (FindNextFileW(find, &found));
    FindClose(find);
}

// Creates a new temporary file of ours in `folder`, open for writing and shared with nobody.
UniqueFileHandle CreatePartialFile(const std::wstring& folder, std::wstring* path) {
    static std::atomic<uint32_t> counter{0};
    for (int attempt = 0; attempt < 16; ++attempt) {
        *path = folder + L"\\" + partialfile::Name(GetCurrentProcessId(), ++counter);
        UniqueFileHandle file(
            CreateFileW(path->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file || GetLastError() != ERROR_FILE_EXISTS)
            return file;
    }
    return UniqueFileHandle();
}

enum class Durability { Flushed, Cached };

// Writes `bytes` to a temporary file beside `path` and renames it over `path`. Flushed: the
// file's data reaches the disk before the rename, so that a power loss right after the save
// cannot leave the user's name on an empty file. The temporary clip files skip that: they
// are scratch copies rewritten by the next copy.
bool WriteBytesAtomically(const std::wstring& path, const std::vector<uint8_t>& bytes, Durability durability,
                          std::wstring* error) {
    if (bytes.empty() || bytes.size() > 0x7FFFFFFF) {
        *error = L"The image encoder wrote nothing.";
        return false;
    }
    // The temporary file lives in the target's folder, so that the final rename stays on one
    // volume and replaces the target in one step.
    const std::wstring folder = FolderOf(path);
    RemoveStrayPartialFiles(folder);
    std::wstring temp;
    UniqueFileHandle file = CreatePartialFile(folder, &temp);
    if (!file) {
        *error = Win32ErrorText(GetLastError());
        return false;
    }
    DWORD written = 0;
    bool ok = ::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
              written == bytes.size();
    if (ok && durability == Durability::Flushed)
        ok = FlushFileBuffers(file.get()) != FALSE;
    if (!ok)
        *error = Win32ErrorText(GetLastError());
    file.reset();
    if (ok && !MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        *error = Win32ErrorText(GetLastError());
        ok = false;
    }
    if (!ok)
        DeleteFileW(temp.c_str());
    return ok;
}

// Runs `work` on a thread of its own while the caller goes on; Join waits for it. When no
// thread can be started the work runs in Join instead. Nothing thrown by `work` escapes the
// thread: it is kept and rethrown by Join on the caller's thread.
class Beside {
public:
    explicit Beside(std::function<void()> work) : work_(std::move(work)) {
        try {
            thread_ = std::thread([this] { Run(); });
        } catch (...) {
        }
    }
    // Waits for the thread (the work refers to the caller's locals); a failure nobody asked
    // for is dropped.
    ~Beside() {
        if (thread_.joinable())
            thread_.join();
    }
    Beside(const Beside&) = delete;
    Beside& operator=(const Beside&) = delete;

    void Join() {
        if (thread_.joinable())
            thread_.join();
        else if (work_)
            Run();
        work_ = nullptr;
        if (failure_)
            std::rethrow_exception(std::exchange(failure_, nullptr));
    }

private:
    void Run() {
        try {
            work_();
        } catch (...) {
            failure_ = std::current_exception();
        }
    }

    std::function<void()> work_;
    std::exception_ptr failure_;
    std::thread thread_;
};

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
    Writes().CloseAndWait(std::chrono::milliseconds(graceMs));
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
    WriteGate::Pass pass(Writes());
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
        if (!bytes.empty() && WriteBytesAtomically(target.path, bytes, Durability::Flushed, &report.error))
            report.outcome = SaveOutcome::Saved;
    } catch (...) {
        DropPrepared();
        report.error = GdiplusErrorText(Gdiplus::OutOfMemory);
    }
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
    WriteGate::Pass pass(Writes());
    std::wstring error;
    return pass && WriteBytesAtomically(path, MakeGif(), Durability::Cached, &error);
}

HGLOBAL COutputMgr::MakeClipboardBlock(const std::vector<uint8_t>& bytes) {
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

HGLOBAL COutputMgr::MakeDibV5() const {
    if (!rows_)
        return nullptr;
    const int blockStride = width_ * 4;
    const size_t size = dibv5::Size(width_, height_, blockStride);
    if (size == 0)
        return nullptr;
    UniqueGlobal memory(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, size));
    if (!memory)
        return nullptr;
    auto* block = static_cast<uint8_t*>(GlobalLock(memory.get()));
    if (!block)
        return nullptr;
    const bool written = dibv5::Write(rows_, width_, height_, stride_, blockStride, block, size);
    GlobalUnlock(memory.get());
    return written ? memory.release() : nullptr;
}

HBITMAP COutputMgr::MakeDdb() const {
    if (!rows_)
        return nullptr;
    HDC screen = GetDC(nullptr);
    if (!screen)
        return nullptr;
    UniqueBitmap ddb(CreateCompatibleBitmap(screen, width_, height_));
    // The clip laid over opaque white, as the JPEG and GIF images are, handed to the bitmap a
    // band of rows at a time: one small buffer instead of a second full-size image.
    constexpr int kBandRows = 64;
    const int bandRows = std::min(kBandRows, height_);
    // The whole image described bottom-up, as SetDIBits numbers its scan lines: a band is the
    // lines from `first` (its bottom row) upwards, stored bottom row first.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width_;
    info.bmiHeader.biHeight = height_;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    bool ok = static_cast<bool>(ddb);
    std::vector<uint32_t> band;
    if (ok)
        band.resize(static_cast<size_t>(width_) * bandRows);
    for (int top = 0; ok && top < height_; top += bandRows) {
        const int rows = std::min(bandRows, height_ - top);
        for (int i = 0; i < rows; ++i) {
            const int y = top + rows - 1 - i;
            const auto* src = reinterpret_cast<const uint32_t*>(rows_ + static_cast<size_t>(y) * stride_);
            uint32_t* dst = band.data() + static_cast<size_t>(i) * width_;
            for (int x = 0; x < width_; ++x)
                dst[x] = gif::OverWhite(src[x]);
        }
        const UINT first = static_cast<UINT>(height_ - top - rows);
        ok = SetDIBits(screen, ddb.get(), first, static_cast<UINT>(rows), band.data(), &info, DIB_RGB_COLORS) == rows;
    }
    ReleaseDC(nullptr, screen);
    return ok ? ddb.release() : nullptr;
}

bool COutputMgr::CopyToClipboard(HWND owner) {
    try {
        return CopyToClipboardOrThrow(owner);
    } catch (...) {
        // Out of memory for one of the formats: nothing was put on the clipboard.
        DropPrepared();
        return false;
    }
}

bool COutputMgr::CopyToClipboardOrThrow(HWND owner) {
    WriteGate::Pass pass(Writes());
    if (!pass || !PreparePngImage())
        return false;
    const std::wstring pngPath = TempFilePath(L"Cut.png");
    const std::wstring gifPath = TempFilePath(L"Cut.gif");

    // The formats do not depend on each other and only read the clip: a second thread makes
    // the PNG and CF_DIBV5 while this one makes the GIF and CF_BITMAP (about even halves; GDI
    // objects stay with this thread). A temporary file that cannot be written leaves the
    // clipboard as it is: the files are for other programs.
    std::vector<uint8_t> pngBytes;
    UniqueGlobal gifBlock;
    UniqueBitmap ddb;
    // CF_DIBV5 is filled half by each thread: first use of that much new memory is slow under
    // Wine.
    const int dibStride = width_ * 4;
    const size_t dibSize = dibv5::Size(width_, height_, dibStride);
    UniqueGlobal dib(dibSize ? GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, dibSize) : nullptr);
    auto* dibBlock = dib ? static_cast<uint8_t*>(GlobalLock(dib.get())) : nullptr;
    bool dibOk = dibBlock && dibv5::WriteHeader(width_, height_, dibStride, dibBlock, dibSize);
    bool dibTopOk = false;
    {
        Beside pngWork([&] {
            pngBytes = EncodePng();
            std::wstring error;
            if (!pngPath.empty())
                WriteBytesAtomically(pngPath, pngBytes, Durability::Cached, &error);
            dibTopOk = dibOk && dibv5::WriteRows(rows_, width_, height_, stride_, dibStride, dibBlock, dibSize,
                                                 height_ / 2, height_);
        });
        const std::vector<uint8_t> gifBytes = MakeGif();
        std::wstring error;
        if (!gifPath.empty())
            WriteBytesAtomically(gifPath, gifBytes, Durability::Cached, &error);
        gifBlock.reset(MakeClipboardBlock(gifBytes));
        ddb.reset(MakeDdb());
        dibOk = dibOk && dibv5::WriteRows(rows_, width_, height_, stride_, dibStride, dibBlock, dibSize, 0,
                                          height_ / 2);
        pngWork.Join();
    }
    if (dibBlock)
        GlobalUnlock(dib.get());
    if (!dibOk || !dibTopOk)
        dib.reset();
    DropPrepared();
    UniqueGlobal png(MakeClipboardBlock(pngBytes));
    if (!png && !ddb && !dib && !gifBlock)
        return false;

    if (!OpenClipboardPatiently(owner))
        return false;
    if (!EmptyClipboard()) {
        CloseClipboard();
        return false;
    }
    // The clipboard owns what it accepted; what it refused is still ours to free.
    int placed = 0;
    auto put = [&placed](UINT format, auto& data) {
        if (data && SetClipboardData(format, data.get())) {
            data.release();
            ++placed;
        }
    };
    put(RegisterClipboardFormatW(L"PNG"), png);
    put(CF_BITMAP, ddb);
    put(CF_DIBV5, dib);
    put(RegisterClipboardFormatW(L"GIF"), gifBlock);
    CloseClipboard();
    return placed == 4;
}

std::wstring COutputMgr::SaveTempPng(Gdiplus::Bitmap* result, const RECT& rect) {
    WriteGate::Pass pass(Writes());
    if (!pass)
        return {};
    COutputMgr output;
    output.SetSource(result, rect);
    const std::wstring path = TempFilePath(L"Cut.png");
    if (path.empty() || !output.PreparePngImage())
        return {};
    try {
        std::wstring error;
        return WriteBytesAtomically(path, output.EncodePng(), Durability::Cached, &error) ? path : std::wstring();
    } catch (...) {
        return {};
    }
}
