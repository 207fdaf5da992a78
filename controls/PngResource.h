#pragma once
#include <windows.h>

#include <memory>

#include "framework/GdiplusSession.h"

// PNG images stored as resources of type "PNG". A GDI+ session must be running.
namespace pngres {

// Decodes PNG resource `id` of `module` (res::Module() when null). The bitmap owns its pixels:
// it does not refer to the resource or to any stream. Null when the resource is missing or
// cannot be decoded.
std::unique_ptr<Gdiplus::Bitmap> Load(UINT id, HMODULE module = nullptr);

// Draws `image` (or its `source` part) into `dest`, scaled to fit. Pixel centres are mapped
// exactly, so an image drawn at its own size keeps its 1-pixel borders crisp, and scaling
// does not fade the edges. True when GDI+ drew it.
bool Draw(Gdiplus::Graphics& graphics, Gdiplus::Image& image, const RECT& dest, const RECT* source = nullptr);

// Draws PNG resource `id` into `dc`. Each resource is decoded once per process and its pixels
// kept (buttons repaint at every hover and press, and the editor is opened again and again).
// False when it is missing, cannot be decoded or cannot be drawn.
bool Draw(HDC dc, UINT id, const RECT& dest, const RECT* source = nullptr, HMODULE module = nullptr);

}  // namespace pngres
