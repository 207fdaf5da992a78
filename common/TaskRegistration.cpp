/*
 * Drives the Task Scheduler's COM interfaces to reach task folders and to register a task from a
 * plain TaskValues record. A caller first gets a connected service, then opens or creates a folder
 * through it, and hands both to the registration step, which fills a blank definition with the
 * file-local helpers. The helpers chain their calls with &&, so the first failing HRESULT stops
 * the rest and comes back as false. The scheduler stores the task only in the very last call, so a
 * failure while the definition is built leaves an existing task of that name as it was.
 */
#include "common/TaskRegistration.h"

#include <string>

#include "common/TaskNames.h"
#include "common/TaskTriggers.h"

namespace taskreg {

namespace {

// A VARIANT holding a copy of `text` as a BSTR.
void SetText(Variant& variant, const wchar_t* text) {
    VARIANT* v = variant.put();
    v->vt = VT_BSTR;
    // VT_BSTR makes the pointer something SysFreeString must free when the VARIANT is cleared, so
    // it has to be a fresh allocation and not the literal itself.
    v->bstrVal = SysAllocString(text);
}

bool SetPrincipal(ITaskDefinition* definition, TASK_RUNLEVEL_TYPE runLevel) {
    ComPtr<IPrincipal> principal;
    return SUCCEEDED(definition->get_Principal(&principal)) && principal &&
           SUCCEEDED(principal->put_RunLevel(runLevel)) && SUCCEEDED(definition->put_Principal(principal.Get()));
}

bool SetAuthor(ITaskDefinition* definition) {
    ComPtr<IRegistrationInfo> info;
    return SUCCEEDED(definition->get_RegistrationInfo(&info)) && info &&
           SUCCEEDED(info->put_Author(Bstr(tasknames::kAuthor).get()));
}

// The settings in the order the tasks have always been written with.
bool SetSettings(ITaskDefinition* definition) {
    // An execution time limit of PT0S means no limit, so a long-running program is not ended by
    // the scheduler. With TASK_INSTANCES_PARALLEL a new start runs beside an instance that is
    // still active.
    ComPtr<ITaskSettings> settings;
    return SUCCEEDED(definition->get_Settings(&settings)) && settings &&
           SUCCEEDED(settings->put_DisallowStartIfOnBatteries(VARIANT_FALSE)) &&
           SUCCEEDED(settings->put_StopIfGoingOnBatteries(VARIANT_FALSE)) &&
           SUCCEEDED(settings->put_ExecutionTimeLimit(Bstr(L"PT0S").get())) &&
           SUCCEEDED(settings->put_MultipleInstances(TASK_INSTANCES_PARALLEL)) &&
           SUCCEEDED(settings->put_AllowDemandStart(VARIANT_TRUE)) &&
           SUCCEEDED(settings->put_AllowHardTerminate(VARIANT_TRUE)) &&
           SUCCEEDED(settings->put_StartWhenAvailable(VARIANT_TRUE));
}

bool AddTrigger(ITaskDefinition* definition, const TaskValues& values) {
    // The collection's Create answers with the base ITrigger, which has no delay; the derived
    // interface has to be queried before the delay can be set. The delay is an ISO 8601 duration,
    // for example PT30S for 30 seconds.
    ComPtr<ITriggerCollection> triggers;
    if (FAILED(definition->get_Triggers(&triggers)) || !triggers)
        return false;
    ComPtr<ITrigger> trigger;
    const Bstr id(values.triggerId), delay(values.delay);
    if (values.trigger == TriggerKind::Registration) {
        ComPtr<IRegistrationTrigger> registration;
        return SUCCEEDED(triggers->Create(TASK_TRIGGER_REGISTRATION, &trigger)) && trigger &&
               SUCCEEDED(trigger.As(&registration)) && SUCCEEDED(registration->put_Id(id.get())) &&
               SUCCEEDED(registration->put_Delay(delay.get()));
    }
    // No user id is set, so the trigger answers the logon of any user.
    ComPtr<ILogonTrigger> logon;
    return SUCCEEDED(triggers->Create(TASK_TRIGGER_LOGON, &trigger)) && trigger && SUCCEEDED(trigger.As(&logon)) &&
           SUCCEEDED(logon->put_Delay(delay.get())) && SUCCEEDED(logon->put_Id(id.get()));
}

bool AddExecAction(ITaskDefinition* definition, const TaskValues& values) {
    ComPtr<IActionCollection> actions;
    ComPtr<IAction> action;
    ComPtr<IExecAction> exec;
    if (FAILED(definition->get_Actions(&actions)) || !actions || FAILED(actions->Create(TASK_ACTION_EXEC, &action)) ||
        !action || FAILED(action.As(&exec)))
        return false;
    const Bstr program(values.program), folder(values.workingFolder), arguments(values.arguments);
    switch (values.order) {
        case ActionOrder::PathArguments:
            return SUCCEEDED(exec->put_Path(program.get())) && SUCCEEDED(exec->put_Arguments(arguments.get()));
        case ActionOrder::WorkingFolderPathArguments:
            return SUCCEEDED(exec->put_WorkingDirectory(folder.get())) && SUCCEEDED(exec->put_Path(program.get())) &&
                   SUCCEEDED(exec->put_Arguments(arguments.get()));
        case ActionOrder::PathWorkingFolderArguments:
            return SUCCEEDED(exec->put_Path(program.get())) && SUCCEEDED(exec->put_WorkingDirectory(folder.get())) &&
                   SUCCEEDED(exec->put_Arguments(arguments.get()));
    }
    // Reached only by an order value outside the enumeration; false then keeps the task from being
    // registered.
    return false;
}

}  // namespace

bool ConnectService(ComPtr<ITaskService>& service) {
    // All four arguments empty: this computer, the current user.
    Variant server, user, domain, password;
    // CoCreateInstance needs COM initialised on the calling thread; WithElevatedService sees to
    // that before it calls here.
    return SUCCEEDED(CoCreateInstance(CLSID_TaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&service))) &&
           service && SUCCEEDED(service->Connect(*server.get(), *user.get(), *domain.get(), *password.get()));
}

bool OpenOrCreateFolder(ITaskFolder* parent, const wchar_t* name, ComPtr<ITaskFolder>& folder) {
    const Bstr folderName(name);
    // Any failure counts as "not there". If the folder exists but cannot be opened, the creation
    // below fails too and the answer is false.
    if (SUCCEEDED(parent->GetFolder(folderName.get(), &folder)) && folder)
        return true;
    folder.Reset();
    Variant sddl;
    SetText(sddl, L"");
    return SUCCEEDED(parent->CreateFolder(folderName.get(), *sddl.get(), &folder)) && folder;
}

// For "\Dren Corporation\Snipora" the separator at 0 gives an empty level, which is skipped; 1 to
// 17 gives "Dren Corporation", and 18 to the end at 25 gives "Snipora". A path without any level
// yields the root folder.
bool OpenOrCreateFolderPath(ITaskService* service, const wchar_t* path, ComPtr<ITaskFolder>& folder) {
    ComPtr<ITaskFolder> current;
    if (FAILED(service->GetFolder(Bstr(L"\\").get(), &current)) || !current)
        return false;
    const std::wstring levels(path);
    size_t start = 0;
    while (start < levels.size()) {
        size_t end = levels.find(L'\\', start);
        if (end == std::wstring::npos)
            end = levels.size();
        if (end > start) {
            ComPtr<ITaskFolder> next;
            if (!OpenOrCreateFolder(current.Get(), levels.substr(start, end - start).c_str(), next))
                return false;
            current = next;
        }
        start = end + 1;
    }
    // Assigned only when every level was reached, so a failure leaves the caller's pointer alone.
    // Levels created before the failure stay.
    folder = current;
    return true;
}

bool RegisterTask(ITaskService* service, ITaskFolder* folder, const TaskValues& values) {
    ComPtr<ITaskDefinition> definition;
    if (FAILED(service->NewTask(0, &definition)) || !definition || !SetPrincipal(definition.Get(), values.runLevel) ||
        !SetAuthor(definition.Get()) || !SetSettings(definition.Get()) || !AddTrigger(definition.Get(), values) ||
        !AddExecAction(definition.Get(), values))
        return false;
    // The password stays empty because a group logon takes none; the account is given as the
    // group's SID.
    Variant user, password, sddl;
    SetText(user, tasknames::kUsersGroup);
    SetText(sddl, L"");
    ComPtr<IRegisteredTask> registered;
    // An existing task of the same name is replaced. A registration trigger is set off by this
    // very call, on an update as well, so the definition must be complete by now.
    return SUCCEEDED(folder->RegisterTaskDefinition(Bstr(values.name).get(), definition.Get(), TASK_CREATE_OR_UPDATE,
                                                    *user.get(), *password.get(), TASK_LOGON_GROUP, *sddl.get(),
                                                    &registered));
}

}  // namespace taskreg
