/*
 * Registers and deletes scheduled tasks, with a complete connect, work and release sequence for
 * each call and no state kept between calls. The two registering methods check their pointers,
 * fill a TaskValues and pass it to ReplaceTask; deletion talks to the service directly. All the
 * work happens inside a callback given to WithElevatedService, and each public method turns
 * exceptions into false.
 */
#include "common/TaskManager.h"

#include <windows.h>

#include <taskschd.h>

#include <string>

#include "common/ComInit.h"
#include "common/SessionHelpers.h"
#include "common/TaskNames.h"
#include "common/TaskRegistration.h"

namespace {

// As an elevated administrator: opens or creates `folderPath` and deletes any task named like
// the new one, then registers it.
bool ReplaceTask(const wchar_t* folderPath, const taskreg::TaskValues& values) {
    return taskreg::WithElevatedService([&](ITaskService* service) {
        ComPtr<ITaskFolder> folder;
        if (!taskreg::OpenOrCreateFolderPath(service, folderPath, folder))
            return false;
        // The result is ignored because on a first registration there is no such task. Deletion
        // comes before registration, so when the new task is then refused, the old one is already
        // gone.
        folder->DeleteTask(Bstr(values.name).get(), 0);
        return taskreg::RegisterTask(service, folder.Get(), values);
    });
}

}  // namespace

bool CTaskManager::RegisterImmediateTask(const wchar_t* folder,
                                         const wchar_t* taskName,
                                         const wchar_t* triggerId,
                                         const wchar_t* program,
                                         const wchar_t* workingDirectory,
                                         const wchar_t* arguments) {
    try {
        // Only null is refused; empty strings pass through to the registration.
        if (!folder || !taskName || !triggerId || !program || !workingDirectory || !arguments)
            return false;
        // The trigger id is the caller's own here, while the logon task reuses its name for it.
        // The limited run level is what makes the program start unelevated although the caller is
        // elevated.
        const taskreg::TaskValues values{taskName,
                                         taskreg::TriggerKind::Registration,
                                         triggerId,
                                         L"PT0M",
                                         TASK_RUNLEVEL_LUA,
                                         program,
                                         workingDirectory,
                                         arguments,
                                         taskreg::ActionOrder::WorkingFolderPathArguments};
        return ReplaceTask(folder, values);
    } catch (...) {
        return false;
    }
}

bool CTaskManager::RegisterLogonTask(const wchar_t* taskName,
                                     int delaySeconds,
                                     const wchar_t* program,
                                     const wchar_t* arguments) {
    try {
        if (!taskName || !program || !arguments)
            return false;
        const std::wstring path(program);
        // The cut keeps the backslash: "C:\Apps\Tool\run.exe" has its last one at index 12, so the
        // first 13 characters, "C:\Apps\Tool\", remain. A bare file name gives an empty folder,
        // and forward slashes are not recognised.
        const size_t slash = path.find_last_of(L'\\');
        const std::wstring folder = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
        // Builds an ISO 8601 duration in seconds alone: 90 becomes "PT90S", with no conversion to
        // minutes.
        const std::wstring delay = L"PT" + std::to_wstring(delaySeconds) + L"S";
        // Holds bare pointers into delay and folder, so both must remain named locals that live
        // until ReplaceTask returns; temporaries in their place would leave the pointers dangling.
        const taskreg::TaskValues values{taskName,
                                         taskreg::TriggerKind::Logon,
                                         taskName,
                                         delay.c_str(),
                                         TASK_RUNLEVEL_HIGHEST,
                                         program,
                                         folder.c_str(),
                                         arguments,
                                         taskreg::ActionOrder::PathWorkingFolderArguments};
        // DeleteTaskAndFolder looks in this same folder, so the two must keep using one constant.
        return ReplaceTask(tasknames::kLauncherFolderPath, values);
    } catch (...) {
        return false;
    }
}

bool CTaskManager::DeleteTaskAndFolder(const wchar_t* taskName) {
    try {
        return taskName && taskreg::WithElevatedService([&](ITaskService* service) {
                   ComPtr<ITaskFolder> folder;
                   // A missing folder or a missing task ends here with false, and the folder is
                   // left alone.
                   if (FAILED(service->GetFolder(Bstr(tasknames::kLauncherFolderPath).get(), &folder)) || !folder ||
                       FAILED(folder->DeleteTask(Bstr(taskName).get(), 0)))
                       return false;
                   // A task folder is deleted by name through its parent, so the parent path and
                   // folder name must together describe the folder opened above.
                   ComPtr<ITaskFolder> parent;
                   if (SUCCEEDED(service->GetFolder(Bstr(tasknames::kLauncherFolderParentPath).get(), &parent)) &&
                       parent)
                       parent->DeleteFolder(Bstr(tasknames::kLauncherFolderName).get(), 0);
                   // Reports the task's deletion only; whether the folder went too does not show
                   // in the result.
                   return true;
               });
    } catch (...) {
        return false;
    }
}
