#pragma once
#include <windows.h>

#include <oaidl.h>

#include <initializer_list>
#include <string>
#include <string_view>

// What the fake servers share: the call log, the failures the test asks for, and the text form
// of COM values in the log.
//
// Environment of the process that loads a fake (set by the test, inherited by the programs it
// starts):
//   SNIP_FAKE_LOG       file that every call is appended to, one line each: the call's name and
//                       its arguments, separated by tabs, in UTF-8
//   SNIP_FAKE_FAIL      comma-separated call names that answer E_ACCESSDENIED (after logging)
//   SNIP_FAKE_PACKAGES  the package manager's packages (see FakePackageManager.cpp)
//   SNIP_FAKE_TASKS     the task service's folders and tasks (see FakeTaskService.cpp)
namespace fakes {

std::wstring Environment(const wchar_t* name);

// Appends one line. Tabs, line breaks and backslashes inside a field are written as \t, \n,
// \r and \\ so that every call stays one line.
void Record(std::initializer_list<std::wstring_view> fields);

// True when SNIP_FAKE_FAIL names `call`.
bool ShouldFail(std::wstring_view call);

// Records the call and answers E_ACCESSDENIED when the test asked it to fail, else S_OK.
HRESULT Answer(std::initializer_list<std::wstring_view> fields);

// Text forms for the log.
std::wstring Text(BSTR value);            // "<null>" for a null BSTR
std::wstring Text(const VARIANT& value);  // "VT_EMPTY", "BSTR:text", "I4:n", "VT=n"
std::wstring Flag(VARIANT_BOOL value);    // "true" / "false"
std::wstring Number(long long value);
// The calling thread's COM apartment: "STA", "MTA", "NA" or "none".
std::wstring Apartment();

}  // namespace fakes
