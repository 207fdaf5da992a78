#pragma once

// The launcher's scheduled tasks, in the folder "\Dren Corporation\Panelia\Orvo Capture": its
// logon task, and the one-shot task through which an elevated launcher starts a program
// unelevated.
//
// Each operation needs an elevated administrator token and does nothing without one; each runs
// the whole sequence on its own (single-threaded COM for the call, a thread already in the
// multithreaded apartment keeps it; connection; folders) and releases everything before it
// returns. Results are true on success; nothing is reported and nothing throws.
class CTaskManager {
public:
    // Registers `taskName` in `folder` ("A\B\C" below the root, each level created when
    // missing) with a registration trigger `triggerId` and no delay, least privilege, and an
    // exec action with `workingDirectory`, `program` and `arguments` set in this order. Any
    // task of that name is deleted first (its result ignored). The Task Scheduler starts the
    // program as soon as the task is registered.
    static bool RegisterImmediateTask(const wchar_t* folder,
                                      const wchar_t* taskName,
                                      const wchar_t* triggerId,
                                      const wchar_t* program,
                                      const wchar_t* workingDirectory,
                                      const wchar_t* arguments);

    // Registers `taskName` in the launcher's folder to start `program` (used as given: no
    // quotes are added to a path with spaces) with `arguments` at every logon after
    // `delaySeconds`, with the user's highest privileges; the working folder is the program's
    // folder with its trailing backslash. Any task of that name is deleted first.
    static bool RegisterLogonTask(const wchar_t* taskName,
                                  int delaySeconds,
                                  const wchar_t* program,
                                  const wchar_t* arguments);

    // Deletes `taskName` from the launcher's folder; only when that succeeded, asks for the
    // folder itself to be deleted, which the Task Scheduler refuses while it still holds a
    // task (that result is ignored). True when the task was deleted.
    static bool DeleteTaskAndFolder(const wchar_t* taskName);
};
