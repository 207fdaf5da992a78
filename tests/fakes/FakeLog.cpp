/*
 * Gives the COM fakes their shared log, their failure switch and text forms for logged values. A
 * faked call passes its name and arguments to Answer, which appends them through Record to the
 * file named by SNIP_FAKE_LOG and then looks the name up in SNIP_FAKE_FAIL to choose the result.
 * Both variables are read afresh on each call, so nothing is cached between calls. The module's
 * object count lives here too.
 */
#include "FakeLog.h"

#include <objbase.h>

#include <vector>

namespace fakes {

namespace {

std::string Utf8(std::wstring_view text) {
    if (text.empty())
        return {};
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

// Backslash is escaped as well, so a real tab (\t) and a backslash followed by t (\\t) stay
// distinct in the log.
std::wstring Escape(std::wstring_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        switch (c) {
            case L'\\':
                out += L"\\\\";
                break;
            case L'\t':
                out += L"\\t";
                break;
            case L'\n':
                out += L"\\n";
                break;
            case L'\r':
                out += L"\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace

// Returns an empty string for an unset variable as well as for an empty one.
std::wstring Environment(const wchar_t* name) {
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0)
        return {};
    std::wstring value(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(name, value.data(), size);
    // The first call counts the terminator, the second does not: "abc" gives size 4, then length
    // 3. A length of size or more means the value grew in between, and the result is empty.
    value.resize(length < size ? length : 0);
    return value;
}

void Record(std::initializer_list<std::wstring_view> fields) {
    const std::wstring path = Environment(L"SNIP_FAKE_LOG");
    if (path.empty())
        return;
    std::wstring line;
    for (std::wstring_view field : fields) {
        if (!line.empty())
            line += L'\t';
        line += Escape(field);
    }
    const std::string bytes = Utf8(line) + "\n";
    // Several processes may append (a test and the program it drives): one write per line,
    // each at the end of the file.
    HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

// Names must match exactly, case and spaces included. With "A,B" the passes compare "A" (start 0,
// end 1) and "B" (start 2, end 3); start then becomes 4, past the size of 3, and the loop ends.
bool ShouldFail(std::wstring_view call) {
    const std::wstring list = Environment(L"SNIP_FAKE_FAIL");
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(L',', start);
        if (end == std::wstring::npos)
            end = list.size();
        if (std::wstring_view(list).substr(start, end - start) == call)
            return true;
        start = end + 1;
    }
    return false;
}

// Records first, so a call made to fail is logged too. The first field doubles as the name to look
// up.
HRESULT Answer(std::initializer_list<std::wstring_view> fields) {
    Record(fields);
    return fields.size() && ShouldFail(*fields.begin()) ? E_ACCESSDENIED : S_OK;
}

std::wstring Text(BSTR value) {
    // SysStringLen keeps embedded null characters, and a null BSTR stays distinguishable from an
    // empty one.
    return value ? std::wstring(value, SysStringLen(value)) : std::wstring(L"<null>");
}

std::wstring Text(const VARIANT& value) {
    switch (value.vt) {
        case VT_EMPTY:
            return L"VT_EMPTY";
        case VT_NULL:
            return L"VT_NULL";
        case VT_BSTR:
            return L"BSTR:" + Text(value.bstrVal);
        case VT_I4:
            return L"I4:" + std::to_wstring(value.lVal);
        default:
            return L"VT=" + std::to_wstring(value.vt);
    }
}

std::wstring Flag(VARIANT_BOOL value) {
    return value == VARIANT_FALSE ? L"false" : L"true";
}

std::wstring Number(long long value) {
    return std::to_wstring(value);
}

std::wstring Apartment() {
    APTTYPE type{};
    APTTYPEQUALIFIER qualifier{};
    // This fails on a thread that has no COM apartment.
    if (FAILED(CoGetApartmentType(&type, &qualifier)))
        return L"none";
    switch (type) {
        case APTTYPE_STA:
        case APTTYPE_MAINSTA:
            return L"STA";
        case APTTYPE_MTA:
            return L"MTA";
        case APTTYPE_NA:
            return L"NA";
        default:
            return L"other";
    }
}

}  // namespace fakes

#include "FakeCom.h"

namespace fakes {

std::atomic<long>& ModuleCount() {
    static std::atomic<long> count{0};
    return count;
}

}  // namespace fakes
