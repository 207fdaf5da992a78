#pragma once
// The clip on the clipboard, made when a program asks for it.
//
// Copy puts four formats on the clipboard: "PNG", CF_BITMAP, CF_DIBV5 and "GIF". Making them all
// and handing them over at once costs more than a second for a full screen under Wine (every
// format is copied into the server), so the clipboard gets promises instead: the formats are
// registered without data, and a hidden window of Snipora's, which lives as long as the process,
// makes each one from a copy of the clip when a program first asks for it (WM_RENDERFORMAT). The
// "PNG" and "GIF" bytes are encoded at once on threads of their own, which also write them as
// "Cut.png" and "Cut.gif"; a request for them waits for that work.
//
// The promises hold until another program empties the clipboard. Before the process ends,
// RenderAll hands every format over for real, so the clip stays on the clipboard after Snipora
// is gone.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace clipformats {

// The clip's pixels: 32-bit ARGB, not premultiplied, top-down, `stride` bytes a row.
struct PixelRows {
    const uint8_t* rows = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

// A movable global block holding `bytes`; null when it cannot be allocated or is empty.
HGLOBAL MakeBlock(const std::vector<uint8_t>& bytes);
// The CF_DIBV5 block: bottom-up, 32-bit with alpha (DibV5Block.h); null on failure.
HGLOBAL MakeDibV5(const PixelRows& clip);
// The CF_BITMAP bitmap: the clip laid over opaque white, compatible with the screen.
HBITMAP MakeDdb(const PixelRows& clip);

}  // namespace clipformats

class CClipboardOffer {
public:
    // Copies the clip, starts writing `pngPath` and `gifPath` (either may be empty: not
    // written), and makes the offer's window (on the calling thread, which must handle
    // messages) the clipboard's owner with the four formats promised. A clipboard that another
    // program holds open is tried again for about half a second. True when all four formats
    // are on the clipboard; false leaves the clipboard as it was. Throws std::bad_alloc when
    // the copy of the clip cannot be made.
    static bool Offer(const clipformats::PixelRows& clip, const std::wstring& pngPath, const std::wstring& gifPath);

    // Hands every promised format to the clipboard now (the process is about to end; any
    // thread). Waits up to `timeoutMs` for the window's thread.
    static void RenderAll(DWORD timeoutMs);

    // The window that owns what Copy put on the clipboard; null before the first Copy.
    static HWND Window();
};
