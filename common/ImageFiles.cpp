/*
 * Turns a GDI+ image into encoded bytes in memory and puts bytes on disk by way of a temporary
 * file that is renamed over the target. Encoding looks up the encoder by MIME type, lets it write
 * into a growing in-memory stream and takes the bytes out of that stream. Writing first sweeps old
 * temporary files from the target's folder, then creates, fills, closes and renames its own. The
 * two halves share no state: the caller carries the byte vector from one to the other. Failures
 * come back as readable text built from the Win32 or GDI+ code.
 */
#include "common/ImageFiles.h"

#include <wrl/client.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "base/PartialFile.h"
#include "framework/UniqueHandle.h"

using Microsoft::WRL::ComPtr;

namespace imagefiles {

namespace {

// The result has no trailing separator because callers append one: C:\a.png gives "C:", which
// becomes "C:\" again, and a bare a.png gives ".", the current folder.
std::wstring FolderOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
}

// Joins the halves into one count of 100-nanosecond units, so that two times can be compared as
// plain numbers; a minute is 600,000,000.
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
    // Also the normal case of a folder holding no such files.
    if (find == INVALID_HANDLE_VALUE)
        return;
    FILETIME nowTime{};
    GetSystemTimeAsFileTime(&nowTime);
    const uint64_t now = AsUint64(nowTime);
    constexpr DWORD kNotOurs = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_READONLY |
                               FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DEVICE;
    do {
        // The search pattern only narrows the listing; the exact name test decides whether a file
        // may be deleted.
        if ((found.dwFileAttributes & kNotOurs) || !partialfile::IsOurs(found.cFileName) ||
            !partialfile::IsStray(AsUint64(found.ftLastWriteTime), now))
            continue;
        // The result is ignored on purpose: a file that cannot be deleted now must not stop the
        // save, and a later sweep meets it again.
        DeleteFileW((folder + L"\\" + found.cFileName).c_str());
    } while (FindNextFileW(find, &found));
    FindClose(find);
}

// Creates a new temporary file of ours in `folder`, open for writing and shared with nobody.
UniqueFileHandle CreatePartialFile(const std::wstring& folder, std::wstring* path) {
    // Shared by all threads of the process, so two saves at once get different numbers; the
    // process id keeps other running processes apart.
    static std::atomic<uint32_t> counter{0};
    for (int attempt = 0; attempt < 16; ++attempt) {
        *path = folder + L"\\" + partialfile::Name(GetCurrentProcessId(), ++counter);
        // CREATE_NEW fails on an existing name instead of opening it, so another save's file is
        // never overwritten.
        UniqueFileHandle file(
            CreateFileW(path->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        // Only a taken name is worth another number. Any other error, such as a missing folder,
        // would repeat, so the empty handle goes back at once and the caller reads the last error.
        if (file || GetLastError() != ERROR_FILE_EXISTS)
            return file;
    }
    return UniqueFileHandle();
}

// An IStream over a byte vector, for the GDI+ encoders to write into. (The stream of
// CreateStreamOnHGlobal grows to the exact size at every write under Wine, copying everything
// written so far each time: quadratic in the size of the file.)
class VectorStream final : public IStream {
public:
    explicit VectorStream(size_t expected) { bytes_.reserve(expected); }

    // Moves the buffer out without a copy, so call it only after the encoder has finished with the
    // stream.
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
        // Seek may leave the position beyond the end; the test keeps the unsigned subtraction from
        // wrapping round and makes such a read return nothing.
        const size_t available = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
        const ULONG n = static_cast<ULONG>(std::min<size_t>(count, available));
        if (n)
            std::memcpy(into, bytes_.data() + position_, n);
        position_ += n;
        if (read)
            *read = n;
        // With 4 bytes left, a request for 10 copies 4 and returns S_FALSE, which is still a
        // success code.
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Write(const void* from, ULONG count, ULONG* written) override {
        // Cleared first so that every failing path below reports zero bytes written.
        if (written)
            *written = 0;
        if (count == 0)
            return S_OK;
        if (!from)
            return STG_E_INVALIDPOINTER;
        // Growing the vector can throw, and a C++ exception must not cross a COM call into the
        // encoder. The position moves only after success.
        try {
            const auto* data = static_cast<const uint8_t*>(from);
            // Appending inserts directly, which skips zero-filling bytes that are about to be
            // overwritten.
            if (position_ == bytes_.size()) {
                bytes_.insert(bytes_.end(), data, data + count);
            } else {
                // Reached after a seek, as when an encoder goes back to patch a header. Past the
                // end the gap fills with zeros: with 10 bytes held and the position at 14, writing
                // 4 grows the vector to 18 and leaves bytes 10 to 13 zero.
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
        // In a stream of 100 bytes, moving by -4 from the end gives 96. A refused target leaves
        // the position as it was, and a target past the end is allowed without growing the data.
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
            // Growth adds zeros and shrinking cuts the tail; the position stays put even if it now
            // lies past the end.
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
    // Private, so the object can only live on the heap and end through Release.
    ~VectorStream() = default;

    // Starts at one for the creator, which is why Encode attaches the new object to its ComPtr
    // without another AddRef.
    std::atomic<ULONG> refs_{1};
    std::vector<uint8_t> bytes_;
    size_t position_ = 0;
};

}  // namespace

std::wstring Win32ErrorText(DWORD code) {
    wchar_t* text = nullptr;
    // The system allocates the buffer and stores its address in `text`, hence the cast. Inserts
    // are ignored because no arguments are supplied for placeholders such as %1.
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring result = length ? std::wstring(text, length) : L"Error " + std::to_wstring(code);
    LocalFree(text);
    // System messages end in a line break, which would spoil a sentence shown to the user.
    while (!result.empty() && (result.back() == L'\n' || result.back() == L'\r' || result.back() == L' '))
        result.pop_back();
    return result;
}

std::wstring GdiplusErrorText(Gdiplus::Status status) {
    switch (status) {
        case Gdiplus::OutOfMemory:
            return L"Not enough memory to encode the picture.";
        case Gdiplus::Win32Error:
            // Reads the thread's last error, so this must run straight after the failing GDI+
            // call.
            return Win32ErrorText(GetLastError());
        case Gdiplus::FileNotFound:
            return Win32ErrorText(ERROR_PATH_NOT_FOUND);
        case Gdiplus::AccessDenied:
            return Win32ErrorText(ERROR_ACCESS_DENIED);
        case Gdiplus::UnknownImageFormat:
        case Gdiplus::NotImplemented:
            return L"No image encoder for this format.";
        default:
            return L"The image encoder failed (GDI+ status " + std::to_wstring(static_cast<int>(status)) + L").";
    }
}

int FindEncoderClsid(const wchar_t* mime, CLSID* clsid) {
    UINT count = 0, size = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0)
        return -1;
    // Sized in bytes, not entries: the strings that the entries point to lie in the same buffer,
    // so it must outlive the loop.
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

std::vector<uint8_t> Encode(Gdiplus::Image& image, const wchar_t* mime, std::wstring* error) {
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
    // A 1920x1080 image starts with room for 2,073,600 + 65,536 = 2,139,136 bytes; larger output
    // simply grows the vector.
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

// Flushed: a power loss right after the save cannot leave the user's name on an empty file.
bool WriteBytesAtomically(const std::wstring& path,
                          const std::vector<uint8_t>& bytes,
                          Durability durability,
                          std::wstring* error) {
    // The upper limit also keeps the size within the DWORD that WriteFile takes.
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
    // A short write counts as a failure even when the call itself succeeds.
    bool ok = ::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
              written == bytes.size();
    if (ok && durability == Durability::Flushed)
        ok = FlushFileBuffers(file.get()) != FALSE;
    // Fetched before the handle is closed, since closing may change the last error.
    if (!ok)
        *error = Win32ErrorText(GetLastError());
    // The file was opened without sharing, so it must be closed before it can be renamed or
    // deleted.
    file.reset();
    if (ok && !MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        *error = Win32ErrorText(GetLastError());
        ok = false;
    }
    // After any failed step the temporary file goes and the target keeps its old content.
    if (!ok)
        DeleteFileW(temp.c_str());
    return ok;
}

}  // namespace imagefiles
