/*
 * Ties COM initialisation, strings and variants to C++ scopes, so early returns and exceptions
 * release them too. A ComApartment must outlive the COM objects used under it, so declare it
 * before them. The string and variant wrappers lend their content through get() and receive a
 * callee's result through put(), which first releases the old content.
 */
#pragma once
#include <objbase.h>
#include <oleauto.h>
#include <wrl/client.h>

#include <utility>

using Microsoft::WRL::ComPtr;

// CoInitializeEx for a scope; uninitialises only when the initialisation succeeded.
class ComApartment {
public:
    explicit ComApartment(DWORD model = COINIT_APARTMENTTHREADED) : hr_(CoInitializeEx(nullptr, model)) {}
    ~ComApartment() {
        // S_FALSE needs its matching CoUninitialize too; RPC_E_CHANGED_MODE is a failure and must
        // not get one.
        if (SUCCEEDED(hr_))
            CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    // S_FALSE (already initialised on this thread) counts as success: COM is usable.
    bool ok() const { return SUCCEEDED(hr_); }
    HRESULT result() const { return hr_; }

private:
    HRESULT hr_;
};

// Owned BSTR.
class Bstr {
public:
    Bstr() = default;
    // Null afterwards means either null text or a failed allocation.
    explicit Bstr(const wchar_t* text) : value_(text ? SysAllocString(text) : nullptr) {}
    ~Bstr() { SysFreeString(value_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    Bstr(Bstr&& other) noexcept : value_(std::exchange(other.value_, nullptr)) {}
    Bstr& operator=(Bstr&& other) noexcept {
        if (this != &other) {
            SysFreeString(value_);
            value_ = std::exchange(other.value_, nullptr);
        }
        return *this;
    }
    BSTR get() const { return value_; }
    // A callee overwrites an out parameter without freeing it, so the old string goes first.
    BSTR* put() {
        SysFreeString(value_);
        value_ = nullptr;
        return &value_;
    }
    const wchar_t* c_str() const { return value_ ? value_ : L""; }

private:
    BSTR value_ = nullptr;
};

// Owned VARIANT.
class Variant {
public:
    Variant() { VariantInit(&value_); }
    ~Variant() { VariantClear(&value_); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    VARIANT* get() { return &value_; }
    const VARIANT* get() const { return &value_; }
    VARIANT* put() {
        // Leaves VT_EMPTY, so the destructor's clear stays valid if the callee writes nothing.
        VariantClear(&value_);
        return &value_;
    }

private:
    VARIANT value_;
};
