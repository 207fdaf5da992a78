#include "controls/PngResource.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include <wrl/client.h>

#include "framework/Resources.h"
#include "framework/UniqueHandle.h"

namespace pngres {
namespace {

// GDI+ may read a stream lazily for as long as an image made from it lives; copying the pixels
// into a bitmap of our own cuts that tie, so the global block can go at once.
std::unique_ptr<Gdiplus::Bitmap> DetachedCopy(Gdiplus::Bitmap& source) {
    const UINT width = source.GetWidth();
    const UINT height = source.GetHeight();
    if (width == 0 || height == 0)
        return nullptr;
    auto copy = std::make_unique<Gdiplus::Bitmap>(static_cast<INT>(width), static_cast<INT>(height),
                                                  PixelFormat32bppARGB);
    if (copy->GetLastStatus() != Gdiplus::Ok)
        return nullptr;
    const Gdiplus::Rect all(0, 0, static_cast<INT>(width), static_cast<INT>(height));
    Gdiplus::BitmapData pixels{};
    if (copy->LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB, &pixels) != Gdiplus::Ok)
        return nullptr;
    // The source writes straight into the copy's buffer.
    const Gdiplus::Status read = source.LockBits(
        &all, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf, PixelFormat32bppARGB, &pixels);
    if (read == Gdiplus::Ok)
        source.UnlockBits(&pixels);
    copy->UnlockBits(&pixels);
    if (read != Gdiplus::Ok)
        return nullptr;
    return copy;
}

// A decoded image's pixels, 32-bit straight ARGB, rows of `width`.
struct Decoded {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

// Decodes each resource once per process. Only plain pixels are kept, no GDI+ object, so
// nothing here has to end before the GDI+ session does.
const Decoded* DecodedResource(UINT id, HMODULE module) {
    static std::mutex mutex;
    static std::map<std::pair<HMODULE, UINT>, Decoded> cache;
    const std::lock_guard<std::mutex> lock(mutex);
    const auto key = std::make_pair(module, id);
    if (const auto found = cache.find(key); found != cache.end())
        return &found->second;
    std::unique_ptr<Gdiplus::Bitmap> image = Load(id, module);
    if (!image)
        return nullptr;  // not kept: a missing resource stays missing, and costs only a lookup
    Decoded decoded;
    decoded.width = static_cast<int>(image->GetWidth());
    decoded.height = static_cast<int>(image->GetHeight());
    decoded.pixels.resize(static_cast<size_t>(decoded.width) * decoded.height);
    Gdiplus::BitmapData data{};
    data.Width = static_cast<UINT>(decoded.width);
    data.Height = static_cast<UINT>(decoded.height);
    data.Stride = decoded.width * 4;
    data.PixelFormat = PixelFormat32bppARGB;
    data.Scan0 = decoded.pixels.data();
    const Gdiplus::Rect all(0, 0, decoded.width, decoded.height);
    if (image->LockBits(&all, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf, PixelFormat32bppARGB,
                        &data) != Gdiplus::Ok)
        return nullptr;
    image->UnlockBits(&data);
    return &cache.emplace(key, std::move(decoded)).first->second;
}

}  // namespace

std::unique_ptr<Gdiplus::Bitmap> Load(UINT id, HMODULE module) {
    if (!module)
        module = res::Module();
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), L"PNG");
    if (!found)
        return nullptr;
    const DWORD size = SizeofResource(module, found);
    HGLOBAL loaded = LoadResource(module, found);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes || size == 0)
        return nullptr;

    UniqueGlobal block(GlobalAlloc(GMEM_MOVEABLE, size));
    if (!block)
        return nullptr;
    void* target = GlobalLock(block.get());
    if (!target)
        return nullptr;
    std::memcpy(target, bytes, size);
    GlobalUnlock(block.get());

    Microsoft::WRL::ComPtr<IStream> stream;
    // The stream does not free the block: `block` does, after the stream is released.
    if (FAILED(CreateStreamOnHGlobal(block.get(), FALSE, stream.GetAddressOf())))
        return nullptr;
    std::unique_ptr<Gdiplus::Bitmap> decoded(Gdiplus::Bitmap::FromStream(stream.Get()));
    if (!decoded || decoded->GetLastStatus() != Gdiplus::Ok)
        return nullptr;
    return DetachedCopy(*decoded);
}

bool Draw(Gdiplus::Graphics& graphics, Gdiplus::Image& image, const RECT& dest, const RECT* source) {
    const Gdiplus::Rect to(dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top);
    if (to.Width <= 0 || to.Height <= 0)
        return false;
    Gdiplus::Rect from(0, 0, static_cast<INT>(image.GetWidth()), static_cast<INT>(image.GetHeight()));
    if (source)
        from = Gdiplus::Rect(source->left, source->top, source->right - source->left, source->bottom - source->top);

    graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    graphics.SetInterpolationMode(to.Width == from.Width && to.Height == from.Height
                                      ? Gdiplus::InterpolationModeNearestNeighbor
                                      : Gdiplus::InterpolationModeHighQualityBicubic);
    // Without it, scaling blends the outermost pixels with transparent black.
    Gdiplus::ImageAttributes attributes;
    attributes.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
    return graphics.DrawImage(&image, to, from.X, from.Y, from.Width, from.Height, Gdiplus::UnitPixel,
                              &attributes) == Gdiplus::Ok;
}

bool Draw(HDC dc, UINT id, const RECT& dest, const RECT* source, HMODULE module) {
    const Decoded* decoded = DecodedResource(id, module ? module : res::Module());
    if (!decoded)
        return false;
    // A bitmap over the kept pixels; drawing only reads them.
    Gdiplus::Bitmap image(decoded->width, decoded->height, decoded->width * 4, PixelFormat32bppARGB,
                          reinterpret_cast<BYTE*>(const_cast<uint32_t*>(decoded->pixels.data())));
    Gdiplus::Graphics graphics(dc);
    if (image.GetLastStatus() != Gdiplus::Ok || graphics.GetLastStatus() != Gdiplus::Ok)
        return false;
    return Draw(graphics, image, dest, source);
}

}  // namespace pngres
