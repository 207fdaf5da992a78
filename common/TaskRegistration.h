#pragma once
#include <windows.h>

#include <taskschd.h>

#include "common/ComInit.h"
#include "common/SessionHelpers.h"
#include "framework/ComHelpers.h"

// The Task Scheduler 2.0 steps that Snipora's and the launcher's task operations share. Each
// returns false at the first failing call and makes no further call; nothing throws.
namespace taskreg {

// Creates the task service and connects it to this computer as the current user.
bool ConnectService(ComPtr<ITaskService>& service);

// How the task operations of an installer step begin: only for an elevated administrator, with
// COM initialised on this thread (single-threaded; a thread already in the multithreaded
// apartment keeps it) for the call and the service connected. False when one of these fails,
// else what `work(service)` answers.
template <typename Work>
bool WithElevatedService(Work&& work) {
    if (!IsElevatedAdministrator())
        return false;
    ComApartment com(COINIT_APARTMENTTHREADED);
    if (!ComUsable(com))
        return false;
    ComPtr<ITaskService> service;
    if (!ConnectService(service))
        return false;
    return work(service.Get());
}

// Opens the folder `name` below `parent`, or creates it (empty security descriptor) when it
// cannot be opened.
bool OpenOrCreateFolder(ITaskFolder* parent, const wchar_t* name, ComPtr<ITaskFolder>& folder);

// Opens the root folder "\" and then each level of `path` ("A\B\C") below it, creating the
// levels that cannot be opened.
bool OpenOrCreateFolderPath(ITaskService* service, const wchar_t* path, ComPtr<ITaskFolder>& folder);

enum class TriggerKind {
    Registration,  // fires when the task is registered; its id is set before its delay
    Logon,         // fires at every logon; its delay is set before its id
};

// Which of the exec action's values are set, in which order.
enum class ActionOrder {
    PathArguments,               // Snipora's task: no working folder
    WorkingFolderPathArguments,  // the launcher's one-shot task
    PathWorkingFolderArguments,  // the launcher's logon task
};

struct TaskValues {
    const wchar_t* name;
    TriggerKind trigger;
    const wchar_t* triggerId;
    const wchar_t* delay;
    TASK_RUNLEVEL_TYPE runLevel;
    const wchar_t* program;
    const wchar_t* workingFolder;  // ignored for ActionOrder::PathArguments
    const wchar_t* arguments;
    ActionOrder order;
};

// Builds the task definition (principal, registration information, settings, one trigger, one
// exec action, in this order) and registers it in `folder` with create-or-update for the Users
// group. `service` makes the new definition.
bool RegisterTask(ITaskService* service, ITaskFolder* folder, const TaskValues& values);

}  // namespace taskreg
