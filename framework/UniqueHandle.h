/*
 * Owns a Windows handle and frees it once, with the traits fixing at compile time its type, its
 * empty value and the closing call. Destruction, move assignment and put() go through reset, which
 * closes what is held, while release gives the handle up unclosed. A raw value passed in becomes
 * owned, so it must not be given to two owners.
 */
#pragma once
#include <windows.h>

#include <utility>

// One move-only owner for every kind of Windows handle. Traits give the type, the invalid
// value and how to free it.
template <typename Traits>
class UniqueHandle {
public:
    using Type = typename Traits::Type;

    UniqueHandle() noexcept = default;
    explicit UniqueHandle(Type value) noexcept : value_(value) {}
    ~UniqueHandle() { reset(); }

    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& other) noexcept : value_(other.release()) {}
    // Closes the handle held here and leaves the source empty, so the source's destructor closes
    // nothing.
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other)
            reset(other.release());
        return *this;
    }

    Type get() const noexcept { return value_; }
    // Tests against the traits' empty value, not null: with FileHandleTraits a null handle counts
    // as held.
    explicit operator bool() const noexcept { return value_ != Traits::Invalid(); }

    // `value` must not be the handle already held: it would be closed and then stored.
    void reset(Type value = Traits::Invalid()) noexcept {
        if (value_ != Traits::Invalid())
            Traits::Close(value_);
        value_ = value;
    }
    Type release() noexcept { return std::exchange(value_, Traits::Invalid()); }

    // Frees the current value first, then hands out the slot for an out-parameter.
    Type* put() noexcept {
        // Leaves the slot empty, so a call that fails without writing to it leaves nothing to
        // close.
        reset();
        return &value_;
    }

private:
    Type value_ = Traits::Invalid();
};

struct KernelHandleTraits {  // handles that are null when invalid (events, mutexes, threads)
    using Type = HANDLE;
    static Type Invalid() { return nullptr; }
    static void Close(Type h) { CloseHandle(h); }
};
// A failed CreateFile returns INVALID_HANDLE_VALUE, which KernelHandleTraits would take for a live
// handle.
struct FileHandleTraits {  // CreateFile and snapshot handles: INVALID_HANDLE_VALUE when invalid
    using Type = HANDLE;
    static Type Invalid() { return INVALID_HANDLE_VALUE; }
    static void Close(Type h) { CloseHandle(h); }
};
struct RegKeyTraits {
    using Type = HKEY;
    static Type Invalid() { return nullptr; }
    static void Close(Type h) { RegCloseKey(h); }
};
struct GdiObjectTraits {
    using Type = HGDIOBJ;
    static Type Invalid() { return nullptr; }
    // Select the object out of any DC before this runs.
    static void Close(Type h) { DeleteObject(h); }
};
struct BitmapTraits {
    using Type = HBITMAP;
    static Type Invalid() { return nullptr; }
    static void Close(Type h) { DeleteObject(h); }
};
struct BrushTraits {
    using Type = HBRUSH;
    static Type Invalid() { return nullptr; }
    static void Close(Type h) { DeleteObject(h); }
};
struct FontTraits {
    using Type = HFONT;
    static Type Invalid() { return nullptr; }
    static void Close(Type h) { DeleteObject(h); }
};
// A DC from GetDC does not belong here, since it needs ReleaseDC.
struct MemoryDcTraits {  // DCs from CreateCompatibleDC / CreateDC
    using Type = HDC;
    static Type Invalid() { return nullptr; }
    static void Close(Type h) { DeleteDC(h); }
};
struct GlobalTraits {
    using Type = HGLOBAL;
    static Type Invalid() { return nullptr; }
    // Memory that SetClipboardData has accepted belongs to the system, so release() it first.
    static void Close(Type h) { GlobalFree(h); }
};
struct MappedViewTraits {
    using Type = void*;
    static Type Invalid() { return nullptr; }
    // Needs the base address that MapViewOfFile returned, not one inside the view.
    static void Close(Type p) { UnmapViewOfFile(p); }
};
struct LibraryTraits {
    using Type = HMODULE;
    static Type Invalid() { return nullptr; }
    // Drops one reference, so the handle must come from a LoadLibrary-style call that added one.
    static void Close(Type h) { FreeLibrary(h); }
};

using UniqueKernelHandle = UniqueHandle<KernelHandleTraits>;
using UniqueFileHandle = UniqueHandle<FileHandleTraits>;
using UniqueRegKey = UniqueHandle<RegKeyTraits>;
using UniqueBitmap = UniqueHandle<BitmapTraits>;
using UniqueBrush = UniqueHandle<BrushTraits>;
using UniqueFont = UniqueHandle<FontTraits>;
using UniqueMemoryDc = UniqueHandle<MemoryDcTraits>;
using UniqueGlobal = UniqueHandle<GlobalTraits>;
using UniqueLibrary = UniqueHandle<LibraryTraits>;
