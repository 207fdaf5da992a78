// A Task Scheduler 2.0 service of our own for the tests: registered in the test prefix under the
// real class id, it is what the product's unchanged CoCreateInstance(CLSID_TaskScheduler) gets.
// Wine's own service refuses principals and registration/logon triggers, so the full sequence
// can only be followed here.
//
// Every call is logged (FakeLog.h) under "<object>.<method>" with its arguments; a folder's
// calls carry the folder's path first. Folders and tasks live in the file SNIP_FAKE_TASKS,
// read before and written after every change, so that several processes see one scheduler:
//   folder<TAB>\A\B
//   task<TAB>\A\B\Name<TAB>program<TAB>arguments<TAB>working folder
// The root folder "\" always exists. Names compare without regard to case, as the real
// service's do; it answers as the real one does: ERROR_FILE_NOT_FOUND for a missing folder or
// task, ERROR_ALREADY_EXISTS for a folder created twice, ERROR_DIR_NOT_EMPTY for a folder that
// still holds something, and ERROR_ONLY_IF_CONNECTED before Connect.
#include <windows.h>

#include <taskschd.h>

#include <string>
#include <vector>

#include "FakeCom.h"
#include "FakeLog.h"
#include "common/TaskTriggers.h"

using fakes::Answer;
using fakes::Number;
using fakes::Text;

namespace {

// The leading L"" makes the joined literal a wide one: FAKE_NAME(Folder, GetTask) becomes
// L"Folder.GetTask". Tests look for these texts and SNIP_FAKE_FAIL names them, so renaming an
// object here changes what both must say.
#define FAKE_NAME(object, method) L"" #object "." #method

// A method the product never calls: logged, answered E_NOTIMPL.
#define FAKE_UNUSED(object, method, ...)                     \
    HRESULT STDMETHODCALLTYPE method(__VA_ARGS__) override { \
        fakes::Record({FAKE_NAME(object, method)});          \
        return E_NOTIMPL;                                    \
    }
// The value goes to the log and is not kept, which is why the matching getter has nothing to
// return.
#define FAKE_PUT_TEXT(object, method)                            \
    HRESULT STDMETHODCALLTYPE method(BSTR value) override {      \
        return Answer({FAKE_NAME(object, method), Text(value)}); \
    }
#define FAKE_PUT_FLAG(object, method)                                   \
    HRESULT STDMETHODCALLTYPE method(VARIANT_BOOL value) override {     \
        return Answer({FAKE_NAME(object, method), fakes::Flag(value)}); \
    }
// Enumerations are logged as their number, so a test compares with the numeric value and not with
// the constant's name.
#define FAKE_PUT_NUMBER(object, method, type)                      \
    HRESULT STDMETHODCALLTYPE method(type value) override {        \
        return Answer({FAKE_NAME(object, method), Number(value)}); \
    }

// A property the product only sets: its getter unused, its setter logged and answered.
#define FAKE_TEXT_PROPERTY(object, name)   \
    FAKE_UNUSED(object, get_##name, BSTR*) \
    FAKE_PUT_TEXT(object, put_##name)
#define FAKE_FLAG_PROPERTY(object, name)           \
    FAKE_UNUSED(object, get_##name, VARIANT_BOOL*) \
    FAKE_PUT_FLAG(object, put_##name)
// `type` serves twice: by value in the setter and as a pointer in the getter, as the interfaces
// declare them.
#define FAKE_NUMBER_PROPERTY(object, name, type) \
    FAKE_UNUSED(object, get_##name, type*)       \
    FAKE_PUT_NUMBER(object, put_##name, type)

// The service reports Win32 errors wrapped as HRESULTs: ERROR_FILE_NOT_FOUND, 2, becomes
// 0x80070002. Callers must compare with the wrapped value.
constexpr HRESULT kNotFound = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
constexpr HRESULT kExists = HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS);
constexpr HRESULT kNotEmpty = HRESULT_FROM_WIN32(ERROR_DIR_NOT_EMPTY);
constexpr HRESULT kNotConnected = HRESULT_FROM_WIN32(ERROR_ONLY_IF_CONNECTED);

// ---- the store -------------------------------------------------------------------------------

struct StoredTask {
    // `path` is the full path from the root, without a backslash at its end. Lookups compare whole
    // paths, so a store written by a test has to use that form as well.
    std::wstring path, program, arguments, workingFolder;
};

// A snapshot of the file for the length of one call: a method loads it, changes it and saves it,
// and nothing is carried over to the next call. The root folder is not listed; FolderExists
// answers for it.
struct Store {
    std::vector<std::wstring> folders;
    std::vector<StoredTask> tasks;
};

// An ordinal comparison does not depend on the user's locale, so every process and machine decides
// alike; TRUE asks it to ignore case.
bool SameName(const std::wstring& a, const std::wstring& b) {
    return a.size() == b.size() && CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                                        static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Keeps empty parts: n separators give n + 1 parts, and an empty text gives one empty part. A task
// without arguments depends on this, since its working folder must remain the fifth field.
std::vector<std::wstring> Split(const std::wstring& text, wchar_t separator) {
    std::vector<std::wstring> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
        if (end == std::wstring::npos)
            return parts;
        start = end + 1;
    }
}

std::wstring StorePath() {
    return fakes::Environment(L"SNIP_FAKE_TASKS");
}

// A store file that does not exist, as at the start of a FakeSession, counts as an empty store and
// not as an error.
Store Load() {
    Store store;
    // Sharing write access lets another process open the file for its own change while this one is
    // reading.
    HANDLE file = CreateFileW(StorePath().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return store;
    std::string bytes;
    char buffer[4096];
    DWORD read = 0;
    // At the end of a file ReadFile succeeds with zero bytes, so both conditions are needed to
    // stop.
    while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read)
        bytes.append(buffer, read);
    CloseHandle(file);
    std::wstring text(bytes.size(), L'\0');
    text.resize(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()),
                                                        text.data(), static_cast<int>(text.size()))));
    // The text after the last line break is an empty line; it yields a single empty field and so
    // matches neither kind below.
    for (std::wstring line : Split(text, L'\n')) {
        // Accepts a store written with CR LF line ends; otherwise the CR would become part of the
        // last field.
        if (!line.empty() && line.back() == L'\r')
            line.pop_back();
        const std::vector<std::wstring> fields = Split(line, L'\t');
        // Only the path is required. A task line that ends early gets empty strings for its
        // program, arguments or working folder.
        if (fields.size() >= 2 && fields[0] == L"folder")
            store.folders.push_back(fields[1]);
        else if (fields.size() >= 2 && fields[0] == L"task")
            store.tasks.push_back({fields[1], fields.size() > 2 ? fields[2] : L"", fields.size() > 3 ? fields[3] : L"",
                                   fields.size() > 4 ? fields[4] : L""});
    }
    return store;
}

// Writes folders first and tasks after them, in the fields that Load expects. The format has no
// escapes: tabs and line breaks serve as separators only.
void Save(const Store& store) {
    std::wstring text;
    for (const std::wstring& folder : store.folders)
        text += L"folder\t" + folder + L"\n";
    for (const StoredTask& task : store.tasks)
        text +=
            L"task\t" + task.path + L"\t" + task.program + L"\t" + task.arguments + L"\t" + task.workingFolder + L"\n";
    // Three bytes per UTF-16 unit is the most UTF-8 can need; the call returns the real length, to
    // which the buffer is cut.
    std::string bytes(text.size() * 3, '\0');
    bytes.resize(
        static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(),
                                                static_cast<int>(bytes.size()), nullptr, nullptr)));
    // CREATE_ALWAYS empties the file first, so a store that has become shorter leaves no old lines
    // at the end.
    HANDLE file = CreateFileW(StorePath().c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

// `path` below the folder `base`; a path starting with "\" is taken from the root.
std::wstring Resolve(const std::wstring& base, const std::wstring& path) {
    // The root already ends in a backslash, so none is added there. From "\A" the path "B" gives
    // "\A\B", from the root it gives "\B", and an empty path gives the base folder itself.
    std::wstring full = !path.empty() && path[0] == L'\\' ? path : (base == L"\\" ? L"\\" : base + L"\\") + path;
    // Removes closing backslashes so that "\A\" and "\A" are one folder in later comparisons; the
    // size test leaves the root's single backslash alone.
    while (full.size() > 1 && full.back() == L'\\')
        full.pop_back();
    return full;
}

// The root needs its own answer because it has no line in the store and must exist even when the
// store is empty.
bool FolderExists(const Store& store, const std::wstring& path) {
    if (path == L"\\")
        return true;
    for (const std::wstring& folder : store.folders)
        if (SameName(folder, path))
            return true;
    return false;
}

// The result points into store.tasks: it is good only as long as that store lives and its vector
// is neither extended nor shortened. Null means that no task has this path.
StoredTask* FindTask(Store& store, const std::wstring& path) {
    for (StoredTask& task : store.tasks)
        if (SameName(task.path, path))
            return &task;
    return nullptr;
}

// The closing backslash in the prefix separates children from neighbours: for "\A" the prefix is
// "\A\", which fits "\A\B" but not "\AB". Not meant for the root, whose prefix would become two
// backslashes; DeleteFolder turns the root away beforehand.
bool HoldsAnything(const Store& store, const std::wstring& folder) {
    const std::wstring prefix = folder + L"\\";
    auto below = [&](const std::wstring& path) {
        // The path must be longer than the prefix, so something has to follow the backslash; the
        // prefix itself is compared without regard to case, like whole names.
        return path.size() > prefix.size() && SameName(path.substr(0, prefix.size()), prefix);
    };
    for (const std::wstring& path : store.folders)
        if (below(path))
            return true;
    for (const StoredTask& task : store.tasks)
        if (below(task.path))
            return true;
    return false;
}

// Allocates a new BSTR, which the caller of the COM method has to free with SysFreeString.
BSTR Copy(const std::wstring& text) {
    return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

// How every call that hands out an object begins: `out` must be given (E_POINTER) and starts
// empty; the call is logged and answered as the test asked. The caller goes on only when this
// succeeded.
template <typename I>
HRESULT BeginHandOut(I** out, std::initializer_list<std::wstring_view> call) {
    // A null `out` is refused before anything is logged, so such a call leaves no line.
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // `out` is already null here, so a call made to fail hands out a clean null pointer along with
    // its error.
    return Answer(call);
}

// The members of a collection the product never reads.
#define FAKE_UNUSED_COLLECTION(object, item)    \
    FAKE_UNUSED(object, get_Count, LONG*)       \
    FAKE_UNUSED(object, get_Item, LONG, item**) \
    FAKE_UNUSED(object, get__NewEnum, IUnknown**)

// ---- the definition's parts ------------------------------------------------------------------

class FakePrincipal : public fakes::DispatchObject<IPrincipal> {
public:
    // Each line expands into a getter and a setter with `override`, so a misspelt property or a
    // wrong type does not compile. The order of the lines is free, since the interface fixes the
    // order in the vtable.
    FAKE_TEXT_PROPERTY(Principal, Id)
    FAKE_TEXT_PROPERTY(Principal, DisplayName)
    FAKE_TEXT_PROPERTY(Principal, UserId)
    FAKE_NUMBER_PROPERTY(Principal, LogonType, TASK_LOGON_TYPE)
    FAKE_TEXT_PROPERTY(Principal, GroupId)
    FAKE_NUMBER_PROPERTY(Principal, RunLevel, TASK_RUNLEVEL_TYPE)
};

// The security descriptor is a VARIANT and not text, so no property macro fits it; its setter is
// logged without a value and answers E_NOTIMPL.
class FakeRegistrationInfo : public fakes::DispatchObject<IRegistrationInfo> {
public:
    FAKE_TEXT_PROPERTY(RegistrationInfo, Description)
    FAKE_TEXT_PROPERTY(RegistrationInfo, Author)
    FAKE_TEXT_PROPERTY(RegistrationInfo, Version)
    FAKE_TEXT_PROPERTY(RegistrationInfo, Date)
    FAKE_TEXT_PROPERTY(RegistrationInfo, Documentation)
    FAKE_TEXT_PROPERTY(RegistrationInfo, XmlText)
    FAKE_TEXT_PROPERTY(RegistrationInfo, URI)
    FAKE_UNUSED(RegistrationInfo, get_SecurityDescriptor, VARIANT*)
    FAKE_UNUSED(RegistrationInfo, put_SecurityDescriptor, VARIANT)
    FAKE_TEXT_PROPERTY(RegistrationInfo, Source)
};

// Settings exist only as log lines. Nothing holds a default or a value that was set, so a test
// checks them through entries such as "Settings.put_Hidden|true". The idle and network settings
// are objects and are refused in both directions.
class FakeSettings : public fakes::DispatchObject<ITaskSettings> {
public:
    FAKE_FLAG_PROPERTY(Settings, AllowDemandStart)
    FAKE_TEXT_PROPERTY(Settings, RestartInterval)
    FAKE_NUMBER_PROPERTY(Settings, RestartCount, INT)
    FAKE_NUMBER_PROPERTY(Settings, MultipleInstances, TASK_INSTANCES_POLICY)
    FAKE_FLAG_PROPERTY(Settings, StopIfGoingOnBatteries)
    FAKE_FLAG_PROPERTY(Settings, DisallowStartIfOnBatteries)
    FAKE_FLAG_PROPERTY(Settings, AllowHardTerminate)
    FAKE_FLAG_PROPERTY(Settings, StartWhenAvailable)
    FAKE_TEXT_PROPERTY(Settings, XmlText)
    FAKE_FLAG_PROPERTY(Settings, RunOnlyIfNetworkAvailable)
    FAKE_TEXT_PROPERTY(Settings, ExecutionTimeLimit)
    FAKE_FLAG_PROPERTY(Settings, Enabled)
    FAKE_TEXT_PROPERTY(Settings, DeleteExpiredTaskAfter)
    FAKE_NUMBER_PROPERTY(Settings, Priority, INT)
    FAKE_NUMBER_PROPERTY(Settings, Compatibility, TASK_COMPATIBILITY)
    FAKE_FLAG_PROPERTY(Settings, Hidden)
    FAKE_UNUSED(Settings, get_IdleSettings, IIdleSettings**)
    FAKE_UNUSED(Settings, put_IdleSettings, IIdleSettings*)
    FAKE_FLAG_PROPERTY(Settings, RunOnlyIfIdle)
    FAKE_FLAG_PROPERTY(Settings, WakeToRun)
    FAKE_UNUSED(Settings, get_NetworkSettings, INetworkSettings**)
    FAKE_UNUSED(Settings, put_NetworkSettings, INetworkSettings*)
};

// The members every trigger has; `Name` prefixes the log entries.
template <typename I, TASK_TRIGGER_TYPE2 Type>
class FakeTrigger : public fakes::DispatchObject<I, ITrigger> {
protected:
    // Chosen by the template argument, so the two triggers can be told apart in the log. Whatever
    // is not a registration trigger is named LogonTrigger; another trigger type needs a branch of
    // its own here.
    static constexpr const wchar_t* Name() {
        return Type == TASK_TRIGGER_REGISTRATION ? L"RegistrationTrigger" : L"LogonTrigger";
    }
    // The FAKE_ macros paste literals together and cannot use a name that depends on the template
    // argument, so it is put together at run time. The list holds only views; the temporary string
    // lives until Answer has returned, which is long enough.
    HRESULT Put(const wchar_t* method, const std::wstring& value) {
        return Answer({std::wstring(Name()) + L"." + method, value});
    }
    // The counterpart of FAKE_UNUSED for triggers: logged, but not subject to SNIP_FAKE_FAIL.
    HRESULT Unused(const wchar_t* method) {
        fakes::Record({std::wstring(Name()) + L"." + method});
        return E_NOTIMPL;
    }

public:
    // Answers without a log line, and SNIP_FAKE_FAIL cannot make it fail.
    HRESULT STDMETHODCALLTYPE get_Type(TASK_TRIGGER_TYPE2* type) override {
        if (!type)
            return E_POINTER;
        *type = Type;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Id(BSTR*) override { return Unused(L"get_Id"); }
    HRESULT STDMETHODCALLTYPE put_Id(BSTR id) override { return Put(L"put_Id", Text(id)); }
    HRESULT STDMETHODCALLTYPE get_Repetition(IRepetitionPattern**) override { return Unused(L"get_Repetition"); }
    HRESULT STDMETHODCALLTYPE put_Repetition(IRepetitionPattern*) override { return Unused(L"put_Repetition"); }
    HRESULT STDMETHODCALLTYPE get_ExecutionTimeLimit(BSTR*) override { return Unused(L"get_ExecutionTimeLimit"); }
    HRESULT STDMETHODCALLTYPE put_ExecutionTimeLimit(BSTR limit) override {
        return Put(L"put_ExecutionTimeLimit", Text(limit));
    }
    HRESULT STDMETHODCALLTYPE get_StartBoundary(BSTR*) override { return Unused(L"get_StartBoundary"); }
    HRESULT STDMETHODCALLTYPE put_StartBoundary(BSTR start) override { return Put(L"put_StartBoundary", Text(start)); }
    HRESULT STDMETHODCALLTYPE get_EndBoundary(BSTR*) override { return Unused(L"get_EndBoundary"); }
    HRESULT STDMETHODCALLTYPE put_EndBoundary(BSTR end) override { return Put(L"put_EndBoundary", Text(end)); }
    HRESULT STDMETHODCALLTYPE get_Enabled(VARIANT_BOOL*) override { return Unused(L"get_Enabled"); }
    HRESULT STDMETHODCALLTYPE put_Enabled(VARIANT_BOOL enabled) override {
        return Put(L"put_Enabled", fakes::Flag(enabled));
    }
    // Delay is not part of ITrigger, but IRegistrationTrigger and ILogonTrigger declare it alike,
    // so the template can override it for both.
    HRESULT STDMETHODCALLTYPE get_Delay(BSTR*) override { return Unused(L"get_Delay"); }
    HRESULT STDMETHODCALLTYPE put_Delay(BSTR delay) override { return Put(L"put_Delay", Text(delay)); }
};

// Has nothing to add: Delay, the one property this interface has beyond ITrigger, is already in
// the template.
class FakeRegistrationTrigger : public FakeTrigger<IRegistrationTrigger, TASK_TRIGGER_REGISTRATION> {};

// Adds UserId, which only the logon trigger has. It is logged like the others; a null user, which
// stands for any user, appears as "<null>".
class FakeLogonTrigger : public FakeTrigger<ILogonTrigger, TASK_TRIGGER_LOGON> {
public:
    HRESULT STDMETHODCALLTYPE get_UserId(BSTR*) override { return Unused(L"get_UserId"); }
    HRESULT STDMETHODCALLTYPE put_UserId(BSTR user) override { return Put(L"put_UserId", Text(user)); }
};

// Does not keep the triggers it makes: the caller holds the only reference, and a trigger's
// settings can be followed only in the log.
class FakeTriggers : public fakes::DispatchObject<ITriggerCollection> {
public:
    FAKE_UNUSED_COLLECTION(Triggers, ITrigger)
    HRESULT STDMETHODCALLTYPE Create(TASK_TRIGGER_TYPE2 type, ITrigger** trigger) override {
        // The type is logged as its number: a registration trigger gives "Triggers.Create|7" and a
        // logon trigger "Triggers.Create|9".
        const HRESULT hr = BeginHandOut(trigger, {L"Triggers.Create", Number(type)});
        if (FAILED(hr))
            return hr;
        if (type == TASK_TRIGGER_REGISTRATION)
            return fakes::Make<FakeRegistrationTrigger>(trigger);
        if (type == TASK_TRIGGER_LOGON)
            return fakes::Make<FakeLogonTrigger>(trigger);
        // The request is already logged, so a test can see which other type was asked for;
        // `*trigger` stays null.
        return E_NOTIMPL;
    }
    FAKE_UNUSED(Triggers, Remove, VARIANT)
    FAKE_UNUSED(Triggers, Clear, void)
};

// Unlike the other parts of a definition, this one remembers what it is given, because
// RegisterTaskDefinition copies the three texts into the store.
class FakeExecAction : public fakes::DispatchObject<IExecAction, IAction> {
public:
    // Public so that RegisterTaskDefinition can read them directly; the COM getters for them
    // answer E_NOTIMPL.
    std::wstring path, arguments, workingFolder;

    FAKE_TEXT_PROPERTY(ExecAction, Id)
    HRESULT STDMETHODCALLTYPE get_Type(TASK_ACTION_TYPE* type) override {
        if (!type)
            return E_POINTER;
        *type = TASK_ACTION_EXEC;
        return S_OK;
    }
    FAKE_UNUSED(ExecAction, get_Path, BSTR*)
    HRESULT STDMETHODCALLTYPE put_Path(BSTR value) override { return Keep(L"ExecAction.put_Path", value, path); }
    FAKE_UNUSED(ExecAction, get_Arguments, BSTR*)
    HRESULT STDMETHODCALLTYPE put_Arguments(BSTR value) override {
        return Keep(L"ExecAction.put_Arguments", value, arguments);
    }
    FAKE_UNUSED(ExecAction, get_WorkingDirectory, BSTR*)
    HRESULT STDMETHODCALLTYPE put_WorkingDirectory(BSTR value) override {
        return Keep(L"ExecAction.put_WorkingDirectory", value, workingFolder);
    }

private:
    // The value is kept only when the call succeeds, so a setter that is made to fail leaves the
    // earlier value in place.
    static HRESULT Keep(const wchar_t* call, BSTR value, std::wstring& field) {
        const HRESULT hr = Answer({call, Text(value)});
        // A null BSTR is logged as "<null>" but kept as an empty string. The length comes from the
        // BSTR, so text after an embedded null is not lost.
        if (SUCCEEDED(hr))
            field = value ? std::wstring(value, SysStringLen(value)) : std::wstring();
        return hr;
    }
};

// Remembers the first action made and no later one, as a stored task has room for a single
// program.
class FakeActions : public fakes::DispatchObject<IActionCollection> {
public:
    // Gives back the collection's own reference. An action whose caller still holds it lives on.
    ~FakeActions() override {
        if (exec_)
            exec_->Release();
    }
    // Null until the first action has been made. The pointer is lent without a reference, so it
    // must not be used after the collection is gone.
    const FakeExecAction* Exec() const { return exec_; }

    FAKE_UNUSED_COLLECTION(Actions, IAction)
    FAKE_TEXT_PROPERTY(Actions, XmlText)
    HRESULT STDMETHODCALLTYPE Create(TASK_ACTION_TYPE type, IAction** action) override {
        const HRESULT hr = BeginHandOut(action, {L"Actions.Create", Number(type)});
        if (FAILED(hr))
            return hr;
        // Refused after logging: other kinds of action have no program that the store could
        // record.
        if (type != TASK_ACTION_EXEC)
            return E_NOTIMPL;
        // The reference the new object starts with goes to the caller through `*action`; the
        // collection has to take its own.
        auto* exec = new (std::nothrow) FakeExecAction();
        if (!exec)
            return E_OUTOFMEMORY;
        // Without this AddRef the caller's Release would destroy the action, and exec_ would point
        // to freed memory when the task is registered.
        if (!exec_) {
            exec->AddRef();
            exec_ = exec;
        }
        *action = exec;
        return S_OK;
    }
    FAKE_UNUSED(Actions, Remove, VARIANT)
    FAKE_UNUSED(Actions, Clear, void)
    FAKE_TEXT_PROPERTY(Actions, Context)

private:
    FakeExecAction* exec_ = nullptr;
};

// get_<Part> hands out the definition's own part (a new reference); put_<Part> logs whether the
// part given back is that same object ("own"), another one ("other") or none ("<null>").
#define FAKE_DEFINITION_PART(Part, I, member)                                   \
    HRESULT STDMETHODCALLTYPE get_##Part(I** part) override {                   \
        return Hand(FAKE_NAME(Definition, get_##Part), member, part);           \
    }                                                                           \
    HRESULT STDMETHODCALLTYPE put_##Part(I* part) override {                    \
        return Answer({FAKE_NAME(Definition, put_##Part), Same(part, member)}); \
    }

// Makes its five parts at once and keeps the same objects for its whole life, so what is set on a
// part obtained earlier is still there when the definition is registered.
class FakeDefinition : public fakes::DispatchObject<ITaskDefinition> {
public:
    FakeDefinition()
        : principal_(new FakePrincipal()),
          info_(new FakeRegistrationInfo()),
          settings_(new FakeSettings()),
          triggers_(new FakeTriggers()),
          actions_(new FakeActions()) {}
    // Drops only the definition's own references; a part that the caller still holds stays usable.
    ~FakeDefinition() override {
        principal_->Release();
        info_->Release();
        settings_->Release();
        triggers_->Release();
        actions_->Release();
    }
    // The way by which RegisterTaskDefinition reaches the program to store, without leaving a log
    // line as get_Actions would.
    const FakeActions& Actions() const { return *actions_; }

    // Expands to get_RegistrationInfo and put_RegistrationInfo, logged as
    // "Definition.get_RegistrationInfo" and "Definition.put_RegistrationInfo". The setter
    // exchanges nothing: info_ stays the part in use even if another object is given.
    FAKE_DEFINITION_PART(RegistrationInfo, IRegistrationInfo, info_)
    FAKE_DEFINITION_PART(Triggers, ITriggerCollection, triggers_)
    FAKE_DEFINITION_PART(Settings, ITaskSettings, settings_)
    FAKE_TEXT_PROPERTY(Definition, Data)
    FAKE_DEFINITION_PART(Principal, IPrincipal, principal_)
    FAKE_DEFINITION_PART(Actions, IActionCollection, actions_)
    FAKE_TEXT_PROPERTY(Definition, XmlText)

private:
    // Hands out an existing object and not a new one, so it does not use Make.
    template <typename I, typename T>
    static HRESULT Hand(const wchar_t* call, T* part, I** out) {
        const HRESULT hr = BeginHandOut(out, {call});
        if (FAILED(hr))
            return hr;
        // The caller will release what it receives, so it needs a reference of its own; otherwise
        // its Release would use up the definition's.
        part->AddRef();
        *out = part;
        return S_OK;
    }
    template <typename I, typename T>
    static std::wstring Same(I* given, T* own) {
        return given == static_cast<I*>(own) ? L"own" : given ? L"other" : L"<null>";
    }

    // Each of the five pointers owns one reference, from the constructor to the destructor.
    FakePrincipal* principal_;
    FakeRegistrationInfo* info_;
    FakeSettings* settings_;
    FakeTriggers* triggers_;
    FakeActions* actions_;
};

// ---- registered tasks, folders, the service ----------------------------------------------------

// A folder or a registered task: known by its full path, named by its last part (the root
// folder "\\" by itself).
template <typename I>
class FakePathObject : public fakes::DispatchObject<I> {
public:
    // Takes a full path as Resolve returns it and does not look into the store; the callers have
    // checked there that the folder or task exists, or have just put it there.
    explicit FakePathObject(std::wstring path) : path_(std::move(path)) {}

    HRESULT STDMETHODCALLTYPE get_Name(BSTR* name) override {
        // Takes what follows the last backslash: "\A\B" gives "B". The root must be excepted, as
        // nothing follows its backslash and its name would come out empty.
        if (!name)
            return E_POINTER;
        *name = Copy(path_ == L"\\" ? path_ : path_.substr(path_.find_last_of(L'\\') + 1));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Path(BSTR* path) override {
        if (!path)
            return E_POINTER;
        *path = Copy(path_);
        return S_OK;
    }

protected:
    // Only the path is held, so an object stays valid when its folder or task is deleted;
    // FakeFolder's methods look into the store again on each call.
    const std::wstring path_;
};

// Proves that the task exists and tells its name and path. Its program is in the store and in the
// log, not here.
class FakeRegisteredTask : public FakePathObject<IRegisteredTask> {
public:
    using FakePathObject::FakePathObject;

    // From here on the methods are logged and refused, so a product that begins to use one of them
    // gets E_NOTIMPL and leaves its name in the log.
    FAKE_UNUSED(RegisteredTask, get_State, TASK_STATE*)
    FAKE_UNUSED(RegisteredTask, get_Enabled, VARIANT_BOOL*)
    FAKE_UNUSED(RegisteredTask, put_Enabled, VARIANT_BOOL)
    FAKE_UNUSED(RegisteredTask, Run, VARIANT, IRunningTask**)
    FAKE_UNUSED(RegisteredTask, RunEx, VARIANT, LONG, LONG, BSTR, IRunningTask**)
    FAKE_UNUSED(RegisteredTask, GetInstances, LONG, IRunningTaskCollection**)
    FAKE_UNUSED(RegisteredTask, get_LastRunTime, DATE*)
    FAKE_UNUSED(RegisteredTask, get_LastTaskResult, LONG*)
    FAKE_UNUSED(RegisteredTask, get_NumberOfMissedRuns, LONG*)
    FAKE_UNUSED(RegisteredTask, get_NextRunTime, DATE*)
    FAKE_UNUSED(RegisteredTask, get_Definition, ITaskDefinition**)
    FAKE_UNUSED(RegisteredTask, get_Xml, BSTR*)
    FAKE_UNUSED(RegisteredTask, GetSecurityDescriptor, LONG, BSTR*)
    FAKE_UNUSED(RegisteredTask, SetSecurityDescriptor, BSTR, LONG)
    FAKE_UNUSED(RegisteredTask, Stop, LONG)
    FAKE_UNUSED(RegisteredTask, GetRunTimes, const LPSYSTEMTIME, const LPSYSTEMTIME, DWORD*, LPSYSTEMTIME*)
};

// The methods that do something follow one order: log and give the requested failure, load the
// store, resolve the path against this folder, check, change, save. A call made to fail therefore
// leaves the store as it was.
class FakeFolder : public FakePathObject<ITaskFolder> {
public:
    using FakePathObject::FakePathObject;

    HRESULT STDMETHODCALLTYPE GetFolder(BSTR path, ITaskFolder** folder) override {
        // This folder's own path is logged before the argument: asking "\A" for "B" gives
        // "Folder.GetFolder|\A|B".
        const HRESULT hr = BeginHandOut(folder, {L"Folder.GetFolder", path_, Text(path)});
        if (FAILED(hr))
            return hr;
        const std::wstring full = Resolve(path_, Text(path));
        if (!FolderExists(Load(), full))
            return kNotFound;
        return fakes::Make<FakeFolder>(folder, full);
    }
    FAKE_UNUSED(Folder, GetFolders, LONG, ITaskFolderCollection**)
    HRESULT STDMETHODCALLTYPE CreateFolder(BSTR name, VARIANT sddl, ITaskFolder** folder) override {
        // Here the caller may pass null when it does not want the new folder, so BeginHandOut,
        // which refuses null, does not fit.
        if (folder)
            *folder = nullptr;
        const HRESULT hr = Answer({L"Folder.CreateFolder", path_, Text(name), Text(sddl)});
        if (FAILED(hr))
            return hr;
        Store store = Load();
        const std::wstring full = Resolve(path_, Text(name));
        // Comes before the levels are added, because the loop below skips existing levels and
        // would let a second creation succeed.
        if (FolderExists(store, full))
            return kExists;
        // Each missing level on the way is created too, as the real service does.
        for (size_t slash = full.find(L'\\', 1);; slash = full.find(L'\\', slash + 1)) {
            // For "\A\B" the first round takes "\A" and the last, where no backslash is found, the
            // whole path. The search starts at 1 to pass the leading backslash, which would
            // otherwise give an empty level.
            const std::wstring level = full.substr(0, slash);
            if (!FolderExists(store, level))
                store.folders.push_back(level);
            // Has to be tested before the next step: npos + 1 wraps to 0, and the search would
            // start over.
            if (slash == std::wstring::npos)
                break;
        }
        Save(store);
        // The folder is saved by now, so a caller that passed null gets plain success.
        return folder ? fakes::Make<FakeFolder>(folder, full) : S_OK;
    }
    HRESULT STDMETHODCALLTYPE DeleteFolder(BSTR name, LONG flags) override {
        const HRESULT hr = Answer({L"Folder.DeleteFolder", path_, Text(name), Number(flags)});
        if (FAILED(hr))
            return hr;
        Store store = Load();
        const std::wstring full = Resolve(path_, Text(name));
        // The root cannot be deleted and is answered like a folder that does not exist. This check
        // also keeps it away from HoldsAnything.
        if (full == L"\\" || !FolderExists(store, full))
            return kNotFound;
        // Folders and tasks at any depth count, so a tree has to be removed from its leaves
        // upwards.
        if (HoldsAnything(store, full))
            return kNotEmpty;
        // Compares as the lookup did, so a folder stored as "\A" also goes when "\a" was asked
        // for.
        std::erase_if(store.folders, [&](const std::wstring& folder) { return SameName(folder, full); });
        Save(store);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTask(BSTR path, IRegisteredTask** task) override {
        const HRESULT hr = BeginHandOut(task, {L"Folder.GetTask", path_, Text(path)});
        if (FAILED(hr))
            return hr;
        // Needs a named variable, since FindTask takes a reference that may be changed and cannot
        // bind to the temporary that Load returns.
        Store store = Load();
        const std::wstring full = Resolve(path_, Text(path));
        if (!FindTask(store, full))
            return kNotFound;
        // The object carries the path as the caller spelt it, so get_Name may differ in case from
        // the name in the store.
        return fakes::Make<FakeRegisteredTask>(task, full);
    }
    FAKE_UNUSED(Folder, GetTasks, LONG, IRegisteredTaskCollection**)
    HRESULT STDMETHODCALLTYPE DeleteTask(BSTR name, LONG flags) override {
        // The flags are logged and have no effect on the deletion.
        const HRESULT hr = Answer({L"Folder.DeleteTask", path_, Text(name), Number(flags)});
        if (FAILED(hr))
            return hr;
        Store store = Load();
        const std::wstring full = Resolve(path_, Text(name));
        if (!FindTask(store, full))
            return kNotFound;
        // Removes only the task; the folder it was in remains, even if it is empty now.
        std::erase_if(store.tasks, [&](const StoredTask& task) { return SameName(task.path, full); });
        Save(store);
        return S_OK;
    }
    FAKE_UNUSED(Folder, RegisterTask, BSTR, BSTR, LONG, VARIANT, VARIANT, TASK_LOGON_TYPE, VARIANT, IRegisteredTask**)
    HRESULT STDMETHODCALLTYPE RegisterTaskDefinition(BSTR path,
                                                     ITaskDefinition* definition,
                                                     LONG flags,
                                                     VARIANT user,
                                                     VARIANT password,
                                                     TASK_LOGON_TYPE logon,
                                                     VARIANT sddl,
                                                     IRegisteredTask** task) override {
        // `task` is optional, as in CreateFolder, but when given it must be null on every failure
        // below.
        if (task)
            *task = nullptr;
        // The definition itself is not in this line; its contents are in the lines that its
        // setters wrote earlier.
        const HRESULT hr = Answer({L"Folder.RegisterTaskDefinition", path_, Text(path), Number(flags), Text(user),
                                   Text(password), Number(logon), Text(sddl)});
        if (FAILED(hr))
            return hr;
        if (!definition)
            return E_POINTER;
        Store store = Load();
        const std::wstring full = Resolve(path_, Text(path));
        StoredTask* existing = FindTask(store, full);
        // Without TASK_UPDATE an existing task is protected, and without TASK_CREATE a missing one
        // is not made. With TASK_CREATE, 2, a second registration gives kExists; with
        // TASK_CREATE_OR_UPDATE, 6, both checks pass.
        if (existing && !(flags & TASK_UPDATE))
            return kExists;
        if (!existing && !(flags & TASK_CREATE))
            return kNotFound;
        // Only this service makes the definitions it is given.
        const FakeExecAction* exec = static_cast<FakeDefinition*>(definition)->Actions().Exec();
        // A definition without an action is accepted as well and is stored with empty texts.
        StoredTask stored{full, exec ? exec->path : L"", exec ? exec->arguments : L"",
                          exec ? exec->workingFolder : L""};
        // `existing` is still valid, because the vector has not changed since FindTask. The whole
        // entry is replaced, so the path takes on the new spelling too.
        if (existing)
            *existing = stored;
        else
            store.tasks.push_back(stored);
        Save(store);
        return task ? fakes::Make<FakeRegisteredTask>(task, full) : S_OK;
    }
    FAKE_UNUSED(Folder, GetSecurityDescriptor, LONG, BSTR*)
    FAKE_UNUSED(Folder, SetSecurityDescriptor, BSTR, LONG)
};

// The connection belongs to this object: each new service object has to be connected before
// GetFolder and NewTask work. Both log the call first, so a call made too early can be seen in the
// log.
class FakeService : public fakes::DispatchObject<ITaskService> {
public:
    HRESULT STDMETHODCALLTYPE GetFolder(BSTR path, ITaskFolder** folder) override {
        const HRESULT hr = BeginHandOut(folder, {L"Service.GetFolder", Text(path)});
        if (FAILED(hr))
            return hr;
        // Comes after the requested failure, so a test that fails this call gets E_ACCESSDENIED
        // whether or not the service is connected.
        if (!connected_)
            return kNotConnected;
        // Paths count from the root here, so "A" and "\A" mean the same folder and an empty path
        // means the root.
        const std::wstring full = Resolve(L"\\", Text(path));
        if (!FolderExists(Load(), full))
            return kNotFound;
        return fakes::Make<FakeFolder>(folder, full);
    }
    FAKE_UNUSED(Service, GetRunningTasks, LONG, IRunningTaskCollection**)
    HRESULT STDMETHODCALLTYPE NewTask(DWORD flags, ITaskDefinition** definition) override {
        const HRESULT hr = BeginHandOut(definition, {L"Service.NewTask", Number(flags)});
        if (FAILED(hr))
            return hr;
        if (!connected_)
            return kNotConnected;
        // A new definition does not touch the store; it takes effect when a folder's
        // RegisterTaskDefinition receives it.
        return fakes::Make<FakeDefinition>(definition);
    }
    HRESULT STDMETHODCALLTYPE Connect(VARIANT server, VARIANT user, VARIANT domain, VARIANT password) override {
        const HRESULT hr = Answer({L"Service.Connect", Text(server), Text(user), Text(domain), Text(password)});
        // A failed Connect also ends a connection made before, as the flag follows the latest
        // result.
        connected_ = SUCCEEDED(hr);
        return hr;
    }
    // Not logged and not open to failure requests; it reports what the latest Connect left behind.
    HRESULT STDMETHODCALLTYPE get_Connected(VARIANT_BOOL* connected) override {
        if (!connected)
            return E_POINTER;
        *connected = connected_ ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    FAKE_UNUSED(Service, get_TargetServer, BSTR*)
    FAKE_UNUSED(Service, get_ConnectedUser, BSTR*)
    FAKE_UNUSED(Service, get_ConnectedDomain, BSTR*)
    FAKE_UNUSED(Service, get_HighestVersion, DWORD*)

private:
    bool connected_ = false;
};

}  // namespace

// The export COM calls after loading the DLL registered under InprocServer32. CLSID_TaskScheduler
// is the one class served, and the objects made for it are FakeService.
extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    return fakes::GetClassObject<fakes::RecordedClassFactory<FakeService>>(clsid, CLSID_TaskScheduler, iid, out,
                                                                           L"TaskScheduler.CreateInstance");
}

// S_FALSE asks COM to keep the DLL while the module count is not zero.
extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() {
    return fakes::ModuleCount() == 0 ? S_OK : S_FALSE;
}
