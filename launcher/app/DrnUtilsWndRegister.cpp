/*
 * Loads a library from a path in the registry and registers a window with it through function
 * pointers. Calls into it go through WithRecord, which loads the record when there is none and
 * holds g_recordLock until the call is over. Each CDrnUtilsWndRegister object only moves the use
 * count when it is made; the library itself is first loaded by IsAvailable or Register. The count
 * falling to zero, or process exit, unloads it.
 */
#include "launcher/app/DrnUtilsWndRegister.h"

#include <cstdint>
#include <cstring>
#include <mutex>

namespace nsTVK_Tools {

namespace {

constexpr wchar_t kSharedDllsKey[] = L"Software\\Dren Corporation\\Shared Info\\Shared Dlls";
constexpr wchar_t kDrnUtilsValue[] = L"DrnUtils.dll";

using DuIntFn = int(__cdecl*)();
using DuCallDriverFn = int(__cdecl*)(const void* request, int reserved);
using DuWndFn = int(__cdecl*)(HWND hwnd);
using DuRegWndFn = int(__cdecl*)(HWND hwnd, int eventClass);

// `entries` holds the raw addresses in kEntryPoints order; the typed pointers are copies of the
// seven that this code calls.
struct DrnUtilsRecord {
    HMODULE module = nullptr;
    FARPROC entries[17] = {};
    DuCallDriverFn callDriver = nullptr;
    DuRegWndFn regWnd = nullptr;
    DuWndFn unRegWnd = nullptr;
    DuIntFn enableEvents = nullptr;
    DuIntFn addRef = nullptr;
    DuIntFn removeRef = nullptr;
    DuIntFn detach = nullptr;
};

// In the order they are resolved. All but the last must exist.
constexpr const char* kEntryPoints[] = {
    "DuInitialize",     "DuGetLastErrorCode", "DuGetMachineIDEx", "DuIsSupportedFunction", "DuCallDriver",
    "DuCallPowerSaving", "DuRegWnd",          "DuUnRegWnd",       "DuCallVideo",           "DuGetDNCXFunctionChn",
    "DuEnableDNCXEvents", "AddRef",            "RemoveRef",        "DuGetPCInfo",           "DuSetTimeOut",
    "DuDetach",          "DuGetDWORDData",
};
// Indexes 0 to 15 must resolve. Index 16, DuGetDWORDData, may stay null, so test it before any
// use.
constexpr size_t kRequiredEntryPoints = 16;
// Ties the table to entries[17]: a name added here alone would make LoadRecord write past the
// array.
static_assert(sizeof(kEntryPoints) / sizeof(kEntryPoints[0]) == 17);

// GiveUse holds this lock while it takes g_recordLock. Code that took them the other way round
// could deadlock with it.
std::mutex g_countLock;
int g_useCount = 0;
std::mutex g_recordLock;
DrnUtilsRecord* g_record = nullptr;

// The stored path as it is: REG_SZ or REG_EXPAND_SZ (variables not expanded), in this
// program's own registry view, zero-terminated within 260 characters.
bool ReadLibraryPath(wchar_t (&path)[MAX_PATH]) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSharedDllsKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = 0;
    // In bytes, not characters: 260 * 2 = 520. A longer value makes the query fail, and the path
    // is refused rather than cut.
    DWORD bytes = sizeof(path);
    const LONG status = RegQueryValueExW(key, kDrnUtilsValue, nullptr, &type, reinterpret_cast<BYTE*>(path), &bytes);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ) || bytes < sizeof(wchar_t))
        return false;
    const size_t chars = bytes / sizeof(wchar_t);
    // Registry strings can be stored without their terminator, so one must lie within the
    // characters actually read.
    return wmemchr(path, L'\0', chars) != nullptr && path[0] != L'\0';
}

// Under g_recordLock.
DrnUtilsRecord* LoadRecord() {
    if (g_record)
        return g_record;
    wchar_t path[MAX_PATH] = {};
    if (!ReadLibraryPath(path))
        return nullptr;
    HMODULE module = LoadLibraryW(path);
    if (!module)
        return nullptr;
    auto* record = new DrnUtilsRecord;
    record->module = module;
    for (size_t i = 0; i < sizeof(kEntryPoints) / sizeof(kEntryPoints[0]); ++i) {
        record->entries[i] = GetProcAddress(module, kEntryPoints[i]);
        // g_record is still null here, so dropping the module and the record leaves no half-filled
        // state behind.
        if (!record->entries[i] && i < kRequiredEntryPoints) {
            FreeLibrary(module);
            delete record;
            return nullptr;
        }
    }
    // The indexes are positions in kEntryPoints: 4 is DuCallDriver, 6 DuRegWnd, 7 DuUnRegWnd.
    // Reordering the names without changing these lines would call the wrong function.
    record->callDriver = reinterpret_cast<DuCallDriverFn>(reinterpret_cast<void*>(record->entries[4]));
    record->regWnd = reinterpret_cast<DuRegWndFn>(reinterpret_cast<void*>(record->entries[6]));
    record->unRegWnd = reinterpret_cast<DuWndFn>(reinterpret_cast<void*>(record->entries[7]));
    record->enableEvents = reinterpret_cast<DuIntFn>(reinterpret_cast<void*>(record->entries[10]));
    record->addRef = reinterpret_cast<DuIntFn>(reinterpret_cast<void*>(record->entries[11]));
    record->removeRef = reinterpret_cast<DuIntFn>(reinterpret_cast<void*>(record->entries[12]));
    record->detach = reinterpret_cast<DuIntFn>(reinterpret_cast<void*>(record->entries[15]));
    record->addRef();
    g_record = record;
    return g_record;
}

// Under g_recordLock.
void UnloadRecord() {
    if (!g_record)
        return;
    // removeRef pairs with the addRef made at load. Both calls run code inside the library, so
    // they must come before FreeLibrary.
    g_record->removeRef();
    g_record->detach();
    FreeLibrary(g_record->module);
    delete g_record;
    g_record = nullptr;
}

void TakeUse() {
    std::lock_guard<std::mutex> count(g_countLock);
    ++g_useCount;
}

void GiveUse() {
    std::lock_guard<std::mutex> count(g_countLock);
    // With one object alive the count goes 2, 1, 0, and only the second call unloads. The test for
    // > 0 keeps a surplus call from going negative.
    if (g_useCount > 0 && --g_useCount == 0) {
        std::lock_guard<std::mutex> record(g_recordLock);
        UnloadRecord();
    }
}

// Runs `call` on the loaded record under its lock; false when the library is unavailable.
template <typename Call>
bool WithRecord(Call call) {
    // The mutex is not recursive and stays locked during `call`, so `call` must not enter
    // WithRecord again.
    std::lock_guard<std::mutex> lock(g_recordLock);
    DrnUtilsRecord* record = LoadRecord();
    if (!record)
        return false;
    call(*record);
    return true;
}

// The library is given back at process exit even when a user object was leaked.
struct UnloadAtExit {
    // After an ordinary unload g_record is null and this does nothing.
    ~UnloadAtExit() {
        std::lock_guard<std::mutex> record(g_recordLock);
        UnloadRecord();
    }
} g_unloadAtExit;

}  // namespace

CDrnUtilsWndRegister::CDrnUtilsWndRegister() {
    TakeUse();
    TakeUse();
}

CDrnUtilsWndRegister::~CDrnUtilsWndRegister() {
    // Must come before the counts are given back: the last GiveUse may unload the library that has
    // to unregister the window.
    Unregister();
    GiveUse();
    GiveUse();
}

bool CDrnUtilsWndRegister::IsAvailable() {
    return WithRecord([](DrnUtilsRecord&) {});
}

bool CDrnUtilsWndRegister::Register(HWND hwnd) {
    int accepted = 0;
    const bool available = WithRecord([&](DrnUtilsRecord& du) {
        du.enableEvents();
        // A packed 9-byte request: 32-bit 0, 32-bit 0x100, one byte 0.
        uint8_t request[9] = {};
        // On little-endian Windows the request's bytes become 00 00 00 00 00 01 00 00 00.
        const uint32_t code = 0x100;
        std::memcpy(request + 4, &code, sizeof(code));
        du.callDriver(request, 0);
        if (registered_) {
            du.unRegWnd(registered_);
            registered_ = nullptr;
        }
        // Stored before the library answers, so a refused window is also unregistered later. When
        // the library is unavailable none of this runs and the earlier value stays.
        registered_ = hwnd;
        accepted = du.regWnd(hwnd, kLauncherEventClass);
    });
    return available && accepted != 0;
}

void CDrnUtilsWndRegister::Unregister() {
    if (!registered_)
        return;
    const HWND hwnd = registered_;
    // Cleared first, which makes a second call harmless: CHookDialog's destructor calls this, then
    // the member's own destructor does.
    registered_ = nullptr;
    WithRecord([&](DrnUtilsRecord& du) { du.unRegWnd(hwnd); });
}

}  // namespace nsTVK_Tools
