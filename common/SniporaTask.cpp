/*
 * Holds a task service connection and two nested folders open in an object, and registers or
 * deletes tasks through them. Opening must succeed first: registering and deleting test
 * sniporaFolder_, which is non-null only after a complete opening. Each of these three operations
 * runs an Unguarded twin inside a catch-all, so exceptions become false. UninstallCleanUp uses
 * none of the object's state and works on its own connection.
 */
#include "common/SniporaTask.h"

#include "common/ComInit.h"
#include "common/SessionHelpers.h"
#include "common/TaskNames.h"
#include "common/TaskRegistration.h"

namespace {

// The expanded program path lives in a buffer of this many characters, terminator included.
constexpr DWORD kProgramPathBuffer = 256;

}  // namespace

CSniporaTask::CSniporaTask() = default;

CSniporaTask::~CSniporaTask() {
    Close();
}

// Goes from the inner folder outwards and leaves COM for last, because an interface must not be
// released after COM is uninitialised on its thread.
void CSniporaTask::Close() {
    sniporaFolder_.Reset();
    companyFolder_.Reset();
    service_.Reset();
    com_.reset();
}

bool CSniporaTask::OpenSniporaTaskFolder(const wchar_t* taskName, const wchar_t* program) {
    try {
        return OpenUnguarded(taskName, program);
    } catch (...) {
        // An exception can strike with the members half filled, so all of them are dropped.
        Close();
        return false;
    }
}

bool CSniporaTask::OpenUnguarded(const wchar_t* taskName, const wchar_t* program) {
    // Starting from nothing keeps a failed second opening from leaving the first one's folder
    // usable under a new task name.
    Close();
    if (!taskName || !program || !IsElevatedAdministrator())
        return false;
    wchar_t expanded[kProgramPathBuffer] = {};
    const DWORD needed = ExpandEnvironmentStringsW(program, expanded, kProgramPathBuffer);
    // The result counts the characters needed, terminator included, even when the buffer is too
    // small: 256 still fits, 257 is refused.
    if (needed == 0 || needed > kProgramPathBuffer)
        return false;
    taskName_ = taskName;
    program_ = expanded;

    com_.emplace(COINIT_MULTITHREADED);
    if (!ComUsable(*com_) || !taskreg::ConnectService(service_))
        return false;
    ComPtr<ITaskFolder> root;
    if (FAILED(service_->GetFolder(Bstr(L"\\").get(), &root)) || !root ||
        !taskreg::OpenOrCreateFolder(root.Get(), tasknames::kCompanyFolder, companyFolder_) ||
        !taskreg::OpenOrCreateFolder(companyFolder_.Get(), tasknames::kSniporaFolder, sniporaFolder_)) {
        // The service and the outer folder may stay open after this failure, until the next
        // opening or destruction. Clearing the inner folder is what marks the object as not open.
        sniporaFolder_.Reset();
        return false;
    }
    return true;
}

bool CSniporaTask::RegisterImmediateTask(const wchar_t* arguments) {
    try {
        return RegisterImmediateTaskUnguarded(arguments);
    } catch (...) {
        return false;
    }
}

bool CSniporaTask::RegisterImmediateTaskUnguarded(const wchar_t* arguments) {
    // Elevation is tested at each call and not just at opening, since the calling thread's token
    // may have changed in between.
    if (!sniporaFolder_ || !arguments || !IsElevatedAdministrator())
        return false;
    // The remembered name serves both as task name and as trigger id. The pointers refer to
    // members and to the caller's string, which outlive the registration.
    const taskreg::TaskValues values{taskName_.c_str(),
                                     taskreg::TriggerKind::Registration,
                                     taskName_.c_str(),
                                     L"PT0M",
                                     TASK_RUNLEVEL_LUA,
                                     program_.c_str(),
                                     nullptr,
                                     arguments,
                                     taskreg::ActionOrder::PathArguments};
    return taskreg::RegisterTask(service_.Get(), sniporaFolder_.Get(), values);
}

bool CSniporaTask::DeleteTask(const wchar_t* taskName) {
    try {
        return DeleteTaskUnguarded(taskName);
    } catch (...) {
        return false;
    }
}

bool CSniporaTask::DeleteTaskUnguarded(const wchar_t* taskName) {
    if (!sniporaFolder_ || !taskName || !IsElevatedAdministrator())
        return false;
    // The folder is looked up again through its parent, so one removed since the opening ends in
    // false.
    ComPtr<ITaskFolder> folder;
    return SUCCEEDED(companyFolder_->GetFolder(Bstr(tasknames::kSniporaFolder).get(), &folder)) && folder &&
           SUCCEEDED(folder->DeleteTask(Bstr(taskName).get(), 0));
}

bool CSniporaTask::UninstallCleanUp(const wchar_t* taskName) {
    try {
        return taskName && taskreg::WithElevatedService([&](ITaskService* service) {
                   ComPtr<ITaskFolder> folder;
                   // Looking the task up first makes a missing one end in false before any
                   // deletion is asked for.
                   ComPtr<IRegisteredTask> task;
                   const Bstr name(taskName);
                   return SUCCEEDED(service->GetFolder(Bstr(tasknames::kSniporaFolderPath).get(), &folder)) && folder &&
                          SUCCEEDED(folder->GetTask(name.get(), &task)) && task &&
                          SUCCEEDED(folder->DeleteTask(name.get(), 0));
               });
    } catch (...) {
        return false;
    }
}

void CSniporaTask::RemoveTasksAtUninstall() {
    {
        // The first argument only names the task a following registration would use.
        CSniporaTask task;
        if (task.OpenSniporaTaskFolder(tasknames::kCompanyFolder, tasknames::kSetlauncherProgram))
            task.DeleteTask(tasknames::kNoteAnytimeTask);
    }
    // The object above is destroyed by now and its COM initialisation undone, so the clean-up can
    // enter an apartment of its own. Neither deletion depends on the other's result.
    if (IsElevatedAdministrator())
        UninstallCleanUp(tasknames::kSniporaLogonTask);
}

bool CSniporaTask::RunNoteAnytimeTask() {
    CSniporaTask task;
    // The registration belongs to the Task Scheduler, so it remains when the local object closes
    // its folders on return.
    return task.OpenSniporaTaskFolder(tasknames::kNoteAnytimeTask, tasknames::kSetlauncherProgram) &&
           task.RegisterImmediateTask(tasknames::kSetlauncherArgument);
}
