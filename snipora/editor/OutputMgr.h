#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/GdiplusSession.h"
#include "snipora/logic/SaveTarget.h"

// Turns the finished clip into its outputs: a PNG or JPEG file the user names, the clipboard
// (with the temporary files "Cut.png" and "Cut.gif"), and "Cut.png" for the note app. Every
// output is the part of the source bitmap inside the clip rectangle.
//
// Files are written atomically (common/ImageFiles.h): a process ended halfway never leaves a
// broken file behind. A shutdown waits briefly for a write under way
// (ExitProcessAfterWrites).
class COutputMgr {
public:
    COutputMgr() = default;
    ~COutputMgr();
    COutputMgr(const COutputMgr&) = delete;
    COutputMgr& operator=(const COutputMgr&) = delete;

    // The clip manager's result bitmap (not owned) and the clip rectangle in its pixels. A
    // prepared PNG image keeps the source locked: the source must outlive it (every output
    // drops its prepared image before it returns).
    void SetSource(Gdiplus::Bitmap* source, const RECT& rect);

    enum class SaveOutcome { Cancelled, Saved, Failed };
    struct SaveReport {
        SaveOutcome outcome = SaveOutcome::Cancelled;
        std::wstring path;   // the file written, or the one that could not be written
        std::wstring error;  // why, when Failed
    };

    // Asks for a file name (starting in the Pictures folder) and writes the clip there. Saved
    // only when the file was completely written and flushed to the disk. A name that gets the
    // filter's extension appended and then names an existing file is written only when
    // `confirmReplace` agrees.
    SaveReport SaveAs(HWND owner, const std::function<bool(const std::wstring&)>& confirmReplace);
    bool Saved() const { return saved_; }

    // Writes the clip to `target` in its format, without asking.
    SaveReport WriteFile(const savetarget::Target& target);

    // Puts "PNG", CF_BITMAP, CF_DIBV5 and "GIF" on the clipboard, in that order, and writes the
    // "PNG" and "GIF" bytes as "Cut.png" and "Cut.gif" into the temporary clip folder. The
    // formats are promised and made when a program asks for them (ClipboardOffer.h); the files
    // are written on threads of their own and are complete once a program has received those
    // formats. A clipboard that another program holds open is tried again for about half a
    // second. True when all four formats are on the clipboard; false leaves it as it was.
    bool CopyToClipboard();

    // Writes the composed clip (the clip manager's result bitmap and clip rectangle) as
    // "Cut.png" into the temporary clip folder; its path, or empty when it could not be written.
    static std::wstring SaveTempPng(Gdiplus::Bitmap* result, const RECT& rect);

    // The output images; each replaces the previous prepared image.
    bool PreparePngImage();
    bool PrepareJpegImage();
    Gdiplus::Bitmap* Prepared() const { return prepared_.get(); }
    void DropPrepared();

    // The prepared PNG image's outputs, each made on its own (the benchmark times them):
    // the PNG by our own encoder (PngEncoder.h; Save keeps GDI+'s), the GIF of the image laid
    // over white by our own encoder (GifEncoder.h), the CF_DIBV5 block (movable global memory)
    // and the CF_BITMAP device-dependent bitmap laid over white; empty or null on failure.
    // They only read the prepared pixels and may run on different threads at once.
    std::vector<uint8_t> EncodePng() const;
    std::vector<uint8_t> MakeGif() const;
    HGLOBAL MakeDibV5() const;
    HBITMAP MakeDdb() const;
    // The GIF written to `path` the way the temporary files are written.
    bool SaveGifFile(const std::wstring& path);

    // Index of the GDI+ encoder whose MIME type equals `mime` exactly, -1 when none
    // (imagefiles::FindEncoderClsid).
    static int FindEncoderClsid(const wchar_t* mime, CLSID* clsid);
    // A movable global block holding `bytes`; null when it cannot be allocated or is empty.
    static HGLOBAL MakeClipboardBlock(const std::vector<uint8_t>& bytes);

    // `name` in the temporary clip folder (common/TempClipFiles.h), the folder the uninstall
    // step deletes "Cut.png" and "Cut.gif" from; the folder is created when missing.
    static std::wstring TempFilePath(const wchar_t* name);

    // The shutdown path (called by the shutdown watcher's thread): no write starts any more, a
    // write under way on another thread gets up to `graceMs` to finish, then the process ends
    // with `exitCode`.
    [[noreturn]] static void ExitProcessAfterWrites(UINT exitCode, DWORD graceMs);

private:

    // While the PNG image is prepared: the clip's pixels locked in the source (32-bit ARGB,
    // top-down, `stride_` bytes a row), which `prepared_` wraps without a copy.
    Gdiplus::BitmapData locked_{};
    bool sourceLocked_ = false;
    const uint8_t* rows_ = nullptr;
    int stride_ = 0;
    int width_ = 0;
    int height_ = 0;
    std::unique_ptr<Gdiplus::Bitmap> prepared_;
    Gdiplus::Bitmap* source_ = nullptr;
    RECT rect_{};
    bool saved_ = false;
};
