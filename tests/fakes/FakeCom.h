#pragma once
#include <windows.h>

#include <oaidl.h>
#include <unknwn.h>

#include <atomic>
#include <new>

#include "FakeLog.h"

// Reference counting and QueryInterface for the fakes' objects. `Top` is the interface the
// object implements; QueryInterface answers IUnknown, Top and each of `Bases` (Top's base
// interfaces) with the same pointer.
namespace fakes {

// Live objects and server locks of the DLL, for DllCanUnloadNow.
std::atomic<long>& ModuleCount();

template <typename Top, typename... Bases>
class Object : public Top {
public:
    Object() { ++ModuleCount(); }
    virtual ~Object() { --ModuleCount(); }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out)
            return E_POINTER;
        if (iid == __uuidof(IUnknown) || iid == __uuidof(Top) || ((iid == __uuidof(Bases)) || ...)) {
            *out = static_cast<Top*>(this);
            this->AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs_); }
    ULONG STDMETHODCALLTYPE Release() override {
        const long left = --refs_;
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }

private:
    std::atomic<long> refs_{1};
};

// An automation interface whose IDispatch half is never used by the product.
template <typename Top, typename... Bases>
class DispatchObject : public Object<Top, IDispatch, Bases...> {
public:
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
};

// Hands out a new reference to a fresh object, or E_OUTOFMEMORY.
template <typename T, typename I, typename... Args>
HRESULT Make(I** out, Args&&... args) {
    if (!out)
        return E_POINTER;
    T* object = new (std::nothrow) T(static_cast<Args&&>(args)...);
    *out = object;
    return object ? S_OK : E_OUTOFMEMORY;
}

// The class factory of one in-process class.
template <typename T>
class ClassFactory : public Object<IClassFactory> {
public:
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        T* object = new (std::nothrow) T();
        if (!object)
            return E_OUTOFMEMORY;
        const HRESULT hr = object->QueryInterface(iid, out);
        object->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        lock ? ++ModuleCount() : --ModuleCount();
        return S_OK;
    }
};

// The class factory of a recorded class: CreateInstance records `event` with the calling
// thread's apartment and answers as the test asked (FakeLog.h) before it makes a T.
template <typename T>
class RecordedClassFactory : public ClassFactory<T> {
public:
    explicit RecordedClassFactory(const wchar_t* event) : event_(event) {}
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
        const HRESULT hr = Answer({event_, Apartment()});
        if (FAILED(hr)) {
            if (out)
                *out = nullptr;
            return hr;
        }
        return ClassFactory<T>::CreateInstance(outer, iid, out);
    }

private:
    const wchar_t* event_;
};

// DllGetClassObject of a server of one class: a new `Factory` (made from `args`) when `asked`
// is the class it serves.
template <typename Factory, typename... Args>
HRESULT GetClassObject(REFCLSID asked, REFCLSID served, REFIID iid, void** out, Args&&... args) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (asked != served)
        return CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = new (std::nothrow) Factory(static_cast<Args&&>(args)...);
    if (!factory)
        return E_OUTOFMEMORY;
    const HRESULT hr = factory->QueryInterface(iid, out);
    factory->Release();
    return hr;
}

}  // namespace fakes
