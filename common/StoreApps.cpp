/*
 * Finds out whether a package family is installed for the current user, and activates store apps
 * by id. Both queries go through FindPackageFamily, which walks the packages listed for the SID
 * from GetCurrentUserSid; its FamilyMatch argument decides how names compare and whether an
 * unreadable one ends the walk. IsPackageFamilyInstalled and ActivateStoreApp initialise COM
 * themselves, while the any-case query and ActivateStoreAppInApartment rely on their caller's
 * apartment.
 */
#include "common/StoreApps.h"

#include <windows.h>

#include <sddl.h>
#include <shobjidl.h>

#include <string_view>
#include <vector>

#include "common/ComInit.h"
#include "common/HString.h"
#include "common/PackageManagerAbi.h"
#include "common/WinRtFunctions.h"
#include "framework/UniqueHandle.h"

namespace {

constexpr DWORD kActivationSettleMs = 3000;

// ConvertSidToStringSidW allocates its string on the local heap, so it has to be released with
// LocalFree.
struct LocalTextTraits {
    using Type = wchar_t*;
    static Type Invalid() { return nullptr; }
    static void Close(Type text) { LocalFree(text); }
};

enum class FamilyMatch {
    Exact,              // every failure ends the query with false
    IgnoreCaseLenient,  // packages without an id or family name are passed over
};

bool SameFamily(std::wstring_view found, std::wstring_view wanted, FamilyMatch match) {
    if (match == FamilyMatch::Exact)
        return found == wanted;
    // The ordinal comparison ignores case without depending on the user's locale: "ABC" equals
    // "abc" in any language setting. Lengths are compared first, so a mere prefix does not match.
    return found.size() == wanted.size() &&
           CompareStringOrdinal(found.data(), static_cast<int>(found.size()), wanted.data(),
                                static_cast<int>(wanted.size()), TRUE) == CSTR_EQUAL;
}

// Walks the current user's packages. The caller has COM initialised on this thread.
bool FindPackageFamily(const wchar_t* familyName, FamilyMatch match) {
    const std::wstring_view wanted(familyName);
    const HString sid(GetCurrentUserSid());
    const WinRtFunctions* api = WinRtFunctions::Get();
    const HString className(winrtabi::kPackageManagerClass);
    if (!api || !className.ok())
        return false;
    ComPtr<IInspectable> instance;
    ComPtr<winrtabi::IPackageManager> manager;
    ComPtr<winrtabi::IPackageIterable> packages;
    ComPtr<winrtabi::IPackageIterator> cursor;
    boolean hasCurrent = false;
    // Each call needs the interface obtained by the one before, so the chain stops at the first
    // failure. An empty package list is no failure: hasCurrent is then false and the answer is a
    // plain no.
    if (FAILED(api->roActivateInstance(className.get(), &instance)) || !instance || FAILED(instance.As(&manager)) ||
        FAILED(manager->FindPackagesByUserSecurityId(sid.get(), &packages)) || !packages ||
        FAILED(packages->First(&cursor)) || !cursor || FAILED(cursor->get_HasCurrent(&hasCurrent)))
        return false;
    const bool lenient = match == FamilyMatch::IgnoreCaseLenient;
    bool found = false;
    // The walk goes on after a match, so a cursor failure further along still turns the answer
    // into false.
    while (hasCurrent) {
        ComPtr<winrtabi::IPackage> package;
        if (FAILED(cursor->get_Current(&package)) || !package)
            return false;
        ComPtr<winrtabi::IPackageId> id;
        HString family;
        const bool idRead = SUCCEEDED(package->get_Id(&id)) && id;
        const bool familyRead = idRead && SUCCEEDED(id->get_FamilyName(family.put()));
        // Take a package whose id cannot be read: the exact query ends here with false, the
        // lenient one moves on to the next package.
        if (!familyRead && !lenient)
            return false;
        // A family name can be read successfully and still be empty; the lenient form skips it as
        // missing.
        if (familyRead && !(lenient && family.view().empty()) && SameFamily(family.view(), wanted, match))
            found = true;
        if (FAILED(cursor->MoveNext(&hasCurrent)))
            return false;
    }
    return found;
}

}  // namespace

std::wstring GetCurrentUserSid() {
    try {
        UniqueKernelHandle token;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put()))
            return {};
        DWORD size = 0;
        // This call is expected to fail; it only reports the buffer size.
        GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
        if (size == 0)
            return {};
        std::vector<BYTE> user(size, 0);
        if (!GetTokenInformation(token.get(), TokenUser, user.data(), size, &size))
            return {};
        // The SID pointer leads into the user buffer, which must stay alive until the copy is
        // made.
        const PSID sid = reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid;
        if (!IsValidSid(sid))
            return {};
        const DWORD length = GetLengthSid(sid);
        std::vector<BYTE> copy(length, 0);
        if (!CopySid(length, copy.data(), sid))
            return {};
        UniqueHandle<LocalTextTraits> text;
        if (!ConvertSidToStringSidW(copy.data(), text.put()) || !text)
            return {};
        // The returned string is built before text goes out of scope and frees the buffer.
        return text.get();
    } catch (...) {
        return {};
    }
}

bool IsPackageFamilyInstalled(const wchar_t* familyName) {
    try {
        if (!familyName)
            return false;
        // Declared outside the search, so the interfaces held in FindPackageFamily are released
        // before COM is uninitialised.
        ComApartment com(COINIT_APARTMENTTHREADED);
        return ComUsable(com) && FindPackageFamily(familyName, FamilyMatch::Exact);
    } catch (...) {
        return false;
    }
}

bool IsPackageFamilyInstalledAnyCase(const wchar_t* familyName) {
    try {
        // No ComApartment is made here: without COM initialised by the host, the search has no
        // apartment to work in.
        return familyName && FindPackageFamily(familyName, FamilyMatch::IgnoreCaseLenient);
    } catch (...) {
        return false;
    }
}

void ActivateStoreAppInApartment(const wchar_t* appId, const wchar_t* arguments, DWORD settleMs) {
    ComPtr<IApplicationActivationManager> manager;
    // Without a manager the function returns at once and the settle time is not spent.
    if (FAILED(CoCreateInstance(CLSID_ApplicationActivationManager, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&manager))) ||
        !manager)
        return;
    DWORD processId = 0;
    // Both the result and the process id are dropped. The manager lives until the end of the
    // function, so the wait below also keeps it alive.
    manager->ActivateApplication(appId, arguments, AO_NONE, &processId);
    if (settleMs)
        Sleep(settleMs);
}

void ActivateStoreApp(const wchar_t* appId, const wchar_t* arguments) {
    try {
        if (!appId || !arguments)
            return;
        ComApartment com(COINIT_MULTITHREADED);
        if (!ComUsable(com))
            return;
        // Whatever the activation answered: the app is given time to take the argument before
        // the manager is released and COM uninitialised.
        ActivateStoreAppInApartment(appId, arguments, kActivationSettleMs);
    } catch (...) {
    }
}
