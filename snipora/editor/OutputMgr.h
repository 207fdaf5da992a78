#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "framework/GdiplusSession.h"
#include "snipora/logic/SaveTarget.h"

// Turns the finished clip into its outputs: a PNG or JPEG file the user names, the clipboard
// (with the temporary files "Cut.png" and "Cut.gif"), and "Cut.png" for the note app. Every
// output is the part of the source bitmap inside the clip rectangle.
//
// Files are written through a temporary file in the target's folder that is renamed over the
// target only once it is complete: a process ended halfway never leaves a broken file behind.
class COutputMgr {
public:
    COutputMgr() = default;
    ~COutputMgr();
    COutputMgr(const COutputMgr&) = delete;
    COutputMgr& operator=(const COutputMgr&) = delete;

    // The clip manager's result bitmap (not owned) and the clip rectangle in its pixels.
    void SetSource(Gdiplus::Bitmap* source, const RECT& rect);

    enum class SaveOutcome { Cancelled, Saved, Failed };
    struct SaveReport {
        SaveOutcome outcome = SaveOutcome::Cancelled;
        std::wstring path;   // the file written, or the one that could not be written
        std::wstring error;  // why, when Failed
    };

    // Asks for a file name (starting in the Pictures folder) and writes the clip there. Saved
    // only when the file was completely written. A name that gets the filter's extension
    // appended and then names an existing file is written only when `confirmReplace` agrees.
    SaveReport SaveAs(HWND owner, const std::function<bool(const std::wstring&)>& confirmReplace);
    bool Saved() const { return saved_; }

    // Writes the clip to `target` in its format, without asking.
    SaveReport WriteFile(const savetarget::Target& target);

    // Writes "Cut.png" and "Cut.gif" to the temporary folder and puts "PNG", CF_BITMAP,
    // CF_DIBV5 and "GIF" on the clipboard, in that order. False when the clipboard was not
    // changed.
    bool CopyToClipboard();

    // Writes the composed clip (the clip manager's result bitmap and clip rectangle) as
    // "Cut.png" into the temporary folder; its path, or empty when it could not be written.
    static std::wstring SaveTempPng(Gdiplus::Bitmap* result, const RECT& rect);

    // The output images; each replaces the previous prepared image.
    bool PreparePngImage();
    bool PrepareJpegImage();
    Gdiplus::Bitmap* Prepared() const { return prepared_.get(); }
    void DropPrepared() { prepared_.reset(); }

    // An 8-bit GIF of the prepared PNG image laid over white.
    bool SaveGifFile(const std::wstring& path);

    // Index of the GDI+ encoder whose MIME type equals `mime` exactly, -1 when none.
    static int FindEncoderClsid(const wchar_t* mime, CLSID* clsid);
    // The prepared PNG image as a CF_DIBV5 block (movable global memory), null on failure.
    HGLOBAL MakeDibV5() const;
    // A device-dependent bitmap of a PNG file laid over white.
    static HBITMAP MakeDdbFromFile(const std::wstring& path);
    // A movable global block with the file's bytes, and the clipboard format registered under
    // `formatName`; null when the file cannot be read.
    static HGLOBAL ReadFileToClipboardBlock(const std::wstring& path, const wchar_t* formatName, UINT* format);

    // "%TEMP%" expanded with `name` appended.
    static std::wstring TempFilePath(const wchar_t* name);

private:
    // Saves `image` with the MIME type's encoder through a temporary file beside `path`.
    static bool SaveImageAtomically(Gdiplus::Image& image, const wchar_t* mime, const std::wstring& path,
                                    std::wstring* error);

    std::unique_ptr<Gdiplus::Bitmap> prepared_;
    Gdiplus::Bitmap* source_ = nullptr;
    RECT rect_{};
    bool saved_ = false;
};
