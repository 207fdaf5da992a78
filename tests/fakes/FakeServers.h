#pragma once
#include <windows.h>

#include <string>
#include <vector>

// The tests' side of the fake servers: registering them in the test prefix where the product
// looks for the real services, and reading back what they were asked.
namespace fakes {

// The fake servers, built beside the test programs.
std::wstring TaskServiceDll();
std::wstring PackageManagerDll();
std::wstring ActivationManagerDll();
std::wstring AppVisibilityDll();

// Puts back what a test that ended without cleaning up may have left registered: Wine's own
// task service, and no package manager or activation manager. The cases that check Wine as it
// is start with it.
void RemoveLeftoverRegistrations();

// Registers `dll` as the in-process server (threading model "Both") of `clsid` in the
// machine's classes for the object's life. A class registered before (Wine's own task service)
// gets its server back afterwards; a class that was not registered is removed again.
class ClassRegistration {
public:
    ClassRegistration(const CLSID& clsid, const std::wstring& dll);
    ~ClassRegistration();
    ClassRegistration(const ClassRegistration&) = delete;
    ClassRegistration& operator=(const ClassRegistration&) = delete;

private:
    std::wstring key_;
    bool existed_ = false;
    std::wstring server_, threadingModel_;
};

// Registers `dll` as the in-process server of the Windows Runtime class `name` for the
// object's life, where the runtime looks it up: the key <name> under
// HKLM\Software\Microsoft\WindowsRuntime\ActivatableClassId with DllPath (in-process
// activation, both threading models).
class RuntimeClassRegistration {
public:
    RuntimeClassRegistration(const wchar_t* name, const std::wstring& dll);
    ~RuntimeClassRegistration();
    RuntimeClassRegistration(const RuntimeClassRegistration&) = delete;
    RuntimeClassRegistration& operator=(const RuntimeClassRegistration&) = delete;

private:
    std::wstring key_;
};

// One test's fakes: a fresh call log and task store, named in this process's environment (and
// so in every program it starts); the behaviour variables are cleared again at the end.
class FakeSession {
public:
    FakeSession();
    ~FakeSession();
    FakeSession(const FakeSession&) = delete;
    FakeSession& operator=(const FakeSession&) = delete;

    // Calls that answer E_ACCESSDENIED, separated by commas.
    void FailCalls(const std::wstring& names);
    // The package manager's packages, separated by ";".
    void SetPackages(const std::wstring& families);
    // The task service's folders and tasks, as lines "folder\t<path>" and
    // "task\t<path>\t<program>\t<arguments>\t<working folder>".
    void SetTaskStore(const std::wstring& lines);
    std::wstring TaskStore() const;

    // The calls in order, each as its name and arguments joined by "|".
    std::vector<std::wstring> Calls() const;
    // The calls whose name starts with `prefix`.
    std::vector<std::wstring> Calls(const std::wstring& prefix) const;
    void ClearCalls();

private:
    std::wstring log_, store_;
};

}  // namespace fakes
