#pragma once
#include <windows.h>

#include <taskschd.h>

#include <optional>
#include <string>

#include "framework/ComHelpers.h"

// Snipora's scheduled task "Excute Note Anytime": an elevated Snipora cannot activate a store
// app itself, so it registers a task that the Task Scheduler starts at once, unelevated, for
// the Users group; the task runs the sibling program Setlauncher, which activates Note Anytime.
//
// Every operation needs an elevated administrator token and does nothing without one. Results
// are true on success; nothing is reported and nothing throws. One object serves one thread:
// OpenSniporaTaskFolder initialises COM on the calling thread (multithreaded; a thread already in
// a single-threaded apartment keeps it) and the object holds the service and the folders open,
// and COM initialised, until it is destroyed.
class CSniporaTask {
public:
    CSniporaTask();
    ~CSniporaTask();
    CSniporaTask(const CSniporaTask&) = delete;
    CSniporaTask& operator=(const CSniporaTask&) = delete;

    // Expands the environment variables in `program` (the result must fit 256 characters with
    // its terminating zero; a longer path is refused, never cut), remembers it and `taskName`
    // for RegisterImmediateTask, connects to the task service and opens "\Dren Corporation"
    // and "Snipora" below it, creating each when missing.
    bool OpenSniporaTaskFolder(const wchar_t* taskName, const wchar_t* program);

    // Registers the remembered task in the open folder: a registration trigger with the task's
    // name as its id and no delay, least privilege, the remembered program with `arguments` and
    // no working folder. Replaces a task of the same name. Needs OpenSniporaTaskFolder first.
    bool RegisterImmediateTask(const wchar_t* arguments);

    // Deletes `taskName` from "\Dren Corporation\Snipora". Needs OpenSniporaTaskFolder first.
    bool DeleteTask(const wchar_t* taskName);

    // The uninstall clean-up: on its own connection (single-threaded COM for the call), deletes
    // `taskName` from "\Dren Corporation\Snipora" when that folder holds it. True when it was
    // deleted. The folder itself stays.
    static bool UninstallCleanUp(const wchar_t* taskName);

    // The task steps of Snipora's "/UnInstall": "Excute Note Anytime" is deleted, then, with
    // an elevated token, the uninstall clean-up for the task "Snipora".
    static void RemoveTasksAtUninstall();

    // Registers "Excute Note Anytime", which runs Setlauncher with "/ExcuteNote" at once.
    static bool RunNoteAnytimeTask();

private:
    bool RegisterImmediateTaskUnguarded(const wchar_t* arguments);
    bool DeleteTaskUnguarded(const wchar_t* taskName);
    bool OpenUnguarded(const wchar_t* taskName, const wchar_t* program);
    void Close();

    // Declared first, destroyed last: the interfaces below are released before COM is
    // uninitialised.
    std::optional<ComApartment> com_;
    ComPtr<ITaskService> service_;
    ComPtr<ITaskFolder> companyFolder_;
    ComPtr<ITaskFolder> sniporaFolder_;
    std::wstring taskName_;
    std::wstring program_;
};
