#pragma once
#include <windows.h>

#include "framework/GdiScopes.h"
#include "framework/UniqueHandle.h"

namespace controls {

// Draws an owner-drawn item without flicker: `paint(dc, width, height)` draws into a memory
// bitmap of the item's size, with the item at (0, 0), and the bitmap is then copied to the
// item's place in one go. Nothing is drawn for an empty item, nor when GDI cannot give the
// memory DC or the bitmap (a process out of GDI handles keeps what the screen shows).
template <typename Paint>
void DrawItemBuffered(const DRAWITEMSTRUCT& item, Paint&& paint) {
    const int width = item.rcItem.right - item.rcItem.left;
    const int height = item.rcItem.bottom - item.rcItem.top;
    if (width <= 0 || height <= 0)
        return;
    MemoryDc memory(item.hDC);
    UniqueBitmap bitmap(CreateCompatibleBitmap(item.hDC, width, height));
    if (!memory || !bitmap)
        return;
    SelectedObject selected(memory.get(), bitmap.get());
    paint(memory.get(), width, height);
    BitBlt(item.hDC, item.rcItem.left, item.rcItem.top, width, height, memory.get(), 0, 0, SRCCOPY);
}

}  // namespace controls
