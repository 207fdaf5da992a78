// A Windows Runtime package manager of our own for the tests: registered in the test prefix
// as the runtime class "Windows.Management.Deployment.PackageManager" (ActivatableClassId key
// with DllPath), it is what the product's unchanged RoActivateInstance gets.
//
// Its packages come from SNIP_FAKE_PACKAGES, separated by ";", each a package family name, or
//   !noid      a package whose Id is missing (null)
//   !nofamily  a package whose Id has no family name (null string)
// It answers every user the same list. Every call is logged (FakeLog.h); SNIP_FAKE_FAIL may
// name "PackageManager.GetFactory", "Factory.ActivateInstance",
// "PackageManager.FindPackagesByUserSecurityId", "Packages.First", "Iterator.get_HasCurrent",
// "Iterator.get_Current", "Iterator.MoveNext", "Package.get_Id" or "PackageId.get_FamilyName".
#include <windows.h>

#include <activation.h>
#include <winstring.h>

#include <string>
#include <vector>

#include "FakeCom.h"
#include "FakeLog.h"
#include "common/PackageManagerAbi.h"

using fakes::Answer;

namespace {

// What FakeIterator answers when it is read past its last package, as Windows Runtime iterators
// do.
constexpr HRESULT kOutOfBounds = static_cast<HRESULT>(0x8000000B);  // E_BOUNDS

// Writes the three IInspectable methods once, so that each fake below adds only the methods of its
// own interface. None of the three goes through the call log, so being asked for them leaves no
// line for a test to trip over.
template <typename Top, typename... Bases>
class InspectableObject : public fakes::Object<Top, IInspectable, Bases...> {
public:
    HRESULT STDMETHODCALLTYPE GetIids(ULONG*, IID**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetRuntimeClassName(HSTRING*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTrustLevel(TrustLevel* level) override {
        if (!level)
            return E_POINTER;
        *level = BaseTrust;
        return S_OK;
    }
};

// The Windows Runtime represents an empty string as a null HSTRING, so an empty argument shows in
// the log as "<null>". The length is passed on because an HSTRING may contain null characters, at
// which a copy from the pointer alone would stop.
std::wstring Text(HSTRING value) {
    if (!value)
        return L"<null>";
    UINT32 length = 0;
    const wchar_t* text = WindowsGetStringRawBuffer(value, &length);
    return std::wstring(text, length);
}

// Called by FakePackages::First, so an iterator works on its own copy of the list, taken when it
// was made.
std::vector<std::wstring> Packages() {
    std::vector<std::wstring> packages;
    const std::wstring list = fakes::Environment(L"SNIP_FAKE_PACKAGES");
    size_t start = 0;
    // For "A;;!noid" start goes 0, 2, 3, 9: the piece at 2 is empty and is skipped, so doubled or
    // trailing separators add no package.
    while (start < list.size()) {
        size_t end = list.find(L';', start);
        // The last entry has no separator after it. Ending it at the size makes start size + 1
        // below, which ends the loop.
        if (end == std::wstring::npos)
            end = list.size();
        if (end > start)
            packages.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return packages;
}

// Carries the entry of SNIP_FAKE_PACKAGES unchanged, markers included; get_FamilyName is the one
// property that answers with something.
class FakePackageId : public InspectableObject<winrtabi::IPackageId> {
public:
    explicit FakePackageId(std::wstring family) : family_(std::move(family)) {}

    HRESULT STDMETHODCALLTYPE get_Name(HSTRING*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Version(winrtabi::PackageVersion*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Architecture(INT32*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ResourceId(HSTRING*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Publisher(HSTRING*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_PublisherId(HSTRING*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_FullName(HSTRING*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_FamilyName(HSTRING* value) override {
        if (!value)
            return E_POINTER;
        *value = nullptr;
        // The raw entry is logged, so the log tells which package was asked even when the answer
        // is a null string or a failure.
        const HRESULT hr = Answer({L"PackageId.get_FamilyName", family_});
        // Two outcomes share this return: a failure the test asked for passes its error on, while
        // "!nofamily" returns S_OK with the null string set above.
        if (FAILED(hr) || family_ == L"!nofamily")
            return hr;
        return WindowsCreateString(family_.data(), static_cast<UINT32>(family_.size()), value);
    }

private:
    std::wstring family_;
};

class FakePackage : public InspectableObject<winrtabi::IPackage> {
public:
    explicit FakePackage(std::wstring family) : family_(std::move(family)) {}

    // Makes a new FakePackageId for each successful call, so two calls give two different objects
    // with the same family name.
    HRESULT STDMETHODCALLTYPE get_Id(winrtabi::IPackageId** value) override {
        if (!value)
            return E_POINTER;
        *value = nullptr;
        const HRESULT hr = Answer({L"Package.get_Id", family_});
        // "!noid" returns S_OK with a null Id, so a caller that looks at the HRESULT alone would
        // go on to use a null pointer. That is the case the marker exists to produce.
        if (FAILED(hr) || family_ == L"!noid")
            return hr;
        return fakes::Make<FakePackageId>(value, family_);
    }

private:
    std::wstring family_;
};

// Starts on the first package, so a caller reads HasCurrent and Current before its first MoveNext.
// next_ stays between 0 and packages_.size(), and equal to the size means the end. With two
// packages MoveNext answers true and then false.
class FakeIterator : public InspectableObject<winrtabi::IPackageIterator> {
public:
    explicit FakeIterator(std::vector<std::wstring> packages) : packages_(std::move(packages)) {}

    HRESULT STDMETHODCALLTYPE get_Current(winrtabi::IPackage** value) override {
        if (!value)
            return E_POINTER;
        *value = nullptr;
        const HRESULT hr = Answer({L"Iterator.get_Current"});
        if (FAILED(hr))
            return hr;
        // Checked after the requested failure, so a test that fails this call gets E_ACCESSDENIED
        // even at the end of the list.
        if (next_ >= packages_.size())
            return kOutOfBounds;
        return fakes::Make<FakePackage>(value, packages_[next_]);
    }
    HRESULT STDMETHODCALLTYPE get_HasCurrent(boolean* value) override {
        if (!value)
            return E_POINTER;
        *value = next_ < packages_.size();
        // The value is stored first because the log line includes it; a call made to fail
        // therefore still leaves the true value in the caller's variable.
        return Answer({L"Iterator.get_HasCurrent", *value ? L"true" : L"false"});
    }
    HRESULT STDMETHODCALLTYPE MoveNext(boolean* value) override {
        if (!value)
            return E_POINTER;
        // Stopping at the size keeps further calls answering false and keeps next_ a valid end
        // mark for get_Current.
        if (next_ < packages_.size())
            ++next_;
        *value = next_ < packages_.size();
        // The step is already taken here, so a MoveNext that is made to fail has still moved the
        // iterator on.
        return Answer({L"Iterator.MoveNext", *value ? L"true" : L"false"});
    }
    HRESULT STDMETHODCALLTYPE GetMany(UINT32, winrtabi::IPackage**, UINT32*) override { return E_NOTIMPL; }

private:
    std::vector<std::wstring> packages_;
    size_t next_ = 0;
};

// Holds no state: First builds a new iterator each time, which begins at the first package again.
class FakePackages : public InspectableObject<winrtabi::IPackageIterable> {
public:
    HRESULT STDMETHODCALLTYPE First(winrtabi::IPackageIterator** value) override {
        if (!value)
            return E_POINTER;
        *value = nullptr;
        const HRESULT hr = Answer({L"Packages.First"});
        if (FAILED(hr))
            return hr;
        return fakes::Make<FakeIterator>(value, Packages());
    }
};

class FakeManager : public InspectableObject<winrtabi::IPackageManager> {
public:
    HRESULT STDMETHODCALLTYPE AddPackageAsync(IInspectable*, IInspectable*, INT32, IInspectable**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE UpdatePackageAsync(IInspectable*, IInspectable*, INT32, IInspectable**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE RemovePackageAsync(HSTRING, IInspectable**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE StagePackageAsync(IInspectable*, IInspectable*, IInspectable**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE RegisterPackageAsync(IInspectable*, IInspectable*, INT32, IInspectable**) override {
        return E_NOTIMPL;
    }
    // Uses Record and not Answer, so SNIP_FAKE_FAIL has no effect here; the answer is E_NOTIMPL
    // either way, and the log line shows a test that the call for all users was made.
    HRESULT STDMETHODCALLTYPE FindPackages(winrtabi::IPackageIterable** packages) override {
        if (packages)
            *packages = nullptr;
        fakes::Record({L"PackageManager.FindPackages"});
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE FindPackagesByUserSecurityId(HSTRING user,
                                                           winrtabi::IPackageIterable** packages) override {
        if (!packages)
            return E_POINTER;
        *packages = nullptr;
        // The user goes into the log only and does not select packages, so a test checks the
        // requested user by reading the log.
        const HRESULT hr = Answer({L"PackageManager.FindPackagesByUserSecurityId", Text(user)});
        if (FAILED(hr))
            return hr;
        return fakes::Make<FakePackages>(packages);
    }
};

class FakeFactory : public InspectableObject<IActivationFactory> {
public:
    HRESULT STDMETHODCALLTYPE ActivateInstance(IInspectable** instance) override {
        if (!instance)
            return E_POINTER;
        *instance = nullptr;
        const HRESULT hr = Answer({L"Factory.ActivateInstance"});
        if (FAILED(hr))
            return hr;
        // The manager is made through its own interface and then handed out as the IInspectable it
        // derives from. The reference goes to the caller with it, so no further AddRef is needed.
        winrtabi::IPackageManager* manager = nullptr;
        const HRESULT made = fakes::Make<FakeManager>(&manager);
        *instance = manager;
        return made;
    }
};

}  // namespace

// The export the Windows Runtime calls after loading the DLL named by DllPath. From here the
// caller goes through FakeFactory to FakeManager, FakePackages, FakeIterator, FakePackage and
// FakePackageId, each handing out the next.
extern "C" HRESULT STDAPICALLTYPE DllGetActivationFactory(HSTRING classId, IActivationFactory** factory) {
    if (!factory)
        return E_POINTER;
    *factory = nullptr;
    // Logged before the class name is checked, so a request for a wrong class leaves a line too.
    // The apartment shows from which kind of thread the activation came.
    const HRESULT hr = Answer({L"PackageManager.GetFactory", Text(classId), fakes::Apartment()});
    if (FAILED(hr))
        return hr;
    if (Text(classId) != winrtabi::kPackageManagerClass)
        return CLASS_E_CLASSNOTAVAILABLE;
    return fakes::Make<FakeFactory>(factory);
}

// S_FALSE keeps the DLL loaded while the module count is above zero; unloading it then would take
// away code that live objects still need.
extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() {
    return fakes::ModuleCount() == 0 ? S_OK : S_FALSE;
}
