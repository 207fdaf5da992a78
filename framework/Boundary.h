#pragma once
#include <windows.h>

#include <cstddef>
#include <type_traits>

// What may cross the line between our code and the system's.
//
// IMPORTANT: no exception may leave a window, dialog or subclass procedure, a thread entry point,
// an enumeration callback or a COM method. The i686 build unwinds with DWARF tables, which cannot
// pass the system frames between such a callback and our code further up, so an escaping exception
// ends the process (the x86_64 build would carry it on into whoever called the system). Each such
// boundary runs its body through CallGuarded: any exception becomes the fallback's result (the
// default processing, or a safe answer such as E_UNEXPECTED), and nothing else happens.
template <typename Body, typename Fallback>
auto CallGuarded(Body&& body, Fallback&& fallback) noexcept {
    using Result = decltype(body());
    try {
        return body();
    } catch (...) {
    }
    try {
        return static_cast<Result>(fallback());
    } catch (...) {
    }
    if constexpr (!std::is_void_v<Result>)
        return Result{};
}

// True when `size` bytes at `address` are committed, readable memory of this process. Messages
// whose lParam is a pointer can be posted by any process, and window data can be overwritten by
// any process of the desktop: such a value is checked with this before it is read.
inline bool IsReadableMemory(const void* address, size_t size) {
    if (!address || size == 0)
        return false;
    constexpr DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                                PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    const char* at = static_cast<const char*>(address);
    const char* const end = at + size;
    if (end < at)
        return false;
    while (at < end) {
        MEMORY_BASIC_INFORMATION info{};
        if (!VirtualQuery(at, &info, sizeof(info)) || info.State != MEM_COMMIT || !(info.Protect & kReadable) ||
            (info.Protect & (PAGE_GUARD | PAGE_NOACCESS)))
            return false;
        at = static_cast<const char*>(info.BaseAddress) + info.RegionSize;
    }
    return true;
}
