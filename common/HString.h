#pragma once
#include <windows.h>

#include <string_view>

#include "common/WinRtFunctions.h"

// An owned Windows Runtime string. The empty text is the null HSTRING, as the runtime has it.
class HString {
public:
    HString() = default;
    explicit HString(std::wstring_view text) {
        if (text.empty())
            return;
        const WinRtFunctions* api = WinRtFunctions::Get();
        hr_ = api ? api->createString(text.data(), static_cast<UINT32>(text.size()), &value_) : E_NOTIMPL;
    }
    ~HString() { reset(); }
    HString(const HString&) = delete;
    HString& operator=(const HString&) = delete;

    // False when the text could not be made (the string is then empty).
    bool ok() const { return SUCCEEDED(hr_); }
    HSTRING get() const { return value_; }
    HSTRING* put() {
        reset();
        return &value_;
    }
    // The characters, embedded zeros included.
    std::wstring_view view() const {
        const WinRtFunctions* api = value_ ? WinRtFunctions::Get() : nullptr;
        if (!api)
            return {};
        UINT32 length = 0;
        const wchar_t* text = api->getStringRawBuffer(value_, &length);
        return text ? std::wstring_view(text, length) : std::wstring_view();
    }

private:
    void reset() {
        if (value_)
            WinRtFunctions::Get()->deleteString(value_);
        value_ = nullptr;
        hr_ = S_OK;
    }

    HSTRING value_ = nullptr;
    HRESULT hr_ = S_OK;
};
