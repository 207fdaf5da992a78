#pragma once
#include <windows.h>

#include <inspectable.h>
#include <winstring.h>

// The Windows Runtime interfaces through which the suite asks the package manager which store
// apps are installed. MinGW ships no windows.management.deployment.h, so they are declared
// here by hand, each with its interface id and its methods in vtable order up to the last one
// called. The collection interfaces are the runtime's IIterable<Package> and IIterator<Package>,
// whose ids are derived from the type signature of Windows.ApplicationModel.Package.
namespace winrtabi {

inline constexpr wchar_t kPackageManagerClass[] = L"Windows.Management.Deployment.PackageManager";

struct PackageVersion {
    UINT16 Major, Minor, Build, Revision;
};

struct IPackageId : public IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Name(HSTRING* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Version(PackageVersion* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Architecture(INT32* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ResourceId(HSTRING* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Publisher(HSTRING* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_PublisherId(HSTRING* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_FullName(HSTRING* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_FamilyName(HSTRING* value) = 0;
};

// Windows.ApplicationModel.IPackage: only its first member is called.
struct IPackage : public IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Id(IPackageId** value) = 0;
};

// Windows.Foundation.Collections.IIterator<Windows.ApplicationModel.Package>
struct IPackageIterator : public IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Current(IPackage** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_HasCurrent(boolean* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE MoveNext(boolean* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMany(UINT32 capacity, IPackage** items, UINT32* actual) = 0;
};

// Windows.Foundation.Collections.IIterable<Windows.ApplicationModel.Package>
struct IPackageIterable : public IInspectable {
    virtual HRESULT STDMETHODCALLTYPE First(IPackageIterator** value) = 0;
};

// Windows.Management.Deployment.IPackageManager up to FindPackagesByUserSecurityId, the
// projection's FindPackagesForUser. The members before it are never called here; their
// parameters are given only as far as the vtable needs them (object pointers as IInspectable).
struct IPackageManager : public IInspectable {
    virtual HRESULT STDMETHODCALLTYPE AddPackageAsync(IInspectable* packageUri,
                                                      IInspectable* dependencyPackageUris,
                                                      INT32 options,
                                                      IInspectable** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE UpdatePackageAsync(IInspectable* packageUri,
                                                         IInspectable* dependencyPackageUris,
                                                         INT32 options,
                                                         IInspectable** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemovePackageAsync(HSTRING packageFullName, IInspectable** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE StagePackageAsync(IInspectable* packageUri,
                                                        IInspectable* dependencyPackageUris,
                                                        IInspectable** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE RegisterPackageAsync(IInspectable* manifestUri,
                                                           IInspectable* dependencyPackageUris,
                                                           INT32 options,
                                                           IInspectable** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindPackages(IPackageIterable** packages) = 0;
    // An empty (null) user id asks for the current user's packages.
    virtual HRESULT STDMETHODCALLTYPE FindPackagesByUserSecurityId(HSTRING userSecurityId,
                                                                   IPackageIterable** packages) = 0;
};

}  // namespace winrtabi

__CRT_UUID_DECL(winrtabi::IPackageId, 0x1adb665e, 0x37c7, 0x4790, 0x99, 0x80, 0xdd, 0x7a, 0xe7, 0x4e, 0x8b, 0xb2)
__CRT_UUID_DECL(winrtabi::IPackage, 0x163c792f, 0xbd75, 0x413c, 0xbf, 0x23, 0xb1, 0xfe, 0x7b, 0x95, 0xd8, 0x25)
__CRT_UUID_DECL(winrtabi::IPackageIterator, 0x0217f069, 0x025c, 0x5ee6, 0xa8, 0x7f, 0xe7, 0x82, 0xe3, 0xb6, 0x23, 0xae)
__CRT_UUID_DECL(winrtabi::IPackageIterable, 0x69ad6aa7, 0x0c49, 0x5f27, 0xa5, 0xeb, 0xef, 0x4d, 0x59, 0x46, 0x7b, 0x6d)
__CRT_UUID_DECL(winrtabi::IPackageManager, 0x9a7d4b65, 0x5e8f, 0x4fc7, 0xa2, 0xe5, 0x7f, 0x69, 0x25, 0xcb, 0x8b, 0x53)
