// Snipora's and the launcher's scheduled tasks. Against Wine's own Task Scheduler (which refuses
// principals and registration/logon triggers) every operation must end quietly with its
// failure; the full sequences are followed against a task service of our own registered under
// the real class id (tests/fakes), which logs every call.
#include <gtest/gtest.h>
#include <taskschd.h>

#include <string>
#include <thread>
#include <vector>

#include "FakeServers.h"
#include "TestSupport.h"
#include "Unelevated.h"
#include "common/SessionHelpers.h"
#include "common/SniporaTask.h"
#include "common/TaskManager.h"
#include "common/TaskNames.h"

namespace {

using Calls = std::vector<std::wstring>;

// Reads the variable anew on each call, so expected paths follow a test that changes it. An unset
// variable leaves the zeroed buffer, which gives an empty string.
std::wstring ProgramFiles() {
    wchar_t path[MAX_PATH] = {};
    GetEnvironmentVariableW(L"ProgramFiles", path, MAX_PATH);
    return path;
}

std::wstring Setlauncher() {
    return ProgramFiles() + L"\\Dren\\Snipora\\Setlauncher.exe";
}

// The calls every task's definition gets between the new definition and its trigger.
Calls DefinitionCalls(int runLevel) {
    // The run level is the number of the Task Scheduler constant: 0 runs with the user's ordinary
    // rights, 1 with the highest available. The list stops at get_Triggers because the calls after
    // it differ by the kind of trigger. Order counts, since the tests compare whole sequences.
    return {L"Service.NewTask|0",
            L"Definition.get_Principal",
            L"Principal.put_RunLevel|" + std::to_wstring(runLevel),
            L"Definition.put_Principal|own",
            L"Definition.get_RegistrationInfo",
            L"RegistrationInfo.put_Author|Dren Corporation",
            L"Definition.get_Settings",
            L"Settings.put_DisallowStartIfOnBatteries|false",
            L"Settings.put_StopIfGoingOnBatteries|false",
            L"Settings.put_ExecutionTimeLimit|PT0S",
            L"Settings.put_MultipleInstances|0",
            L"Settings.put_AllowDemandStart|true",
            L"Settings.put_AllowHardTerminate|true",
            L"Settings.put_StartWhenAvailable|true",
            L"Definition.get_Triggers"};
}

// Appends the parts in the order given, so a sequence can be put together from the shared pieces
// and the calls special to one task.
Calls Join(std::initializer_list<Calls> parts) {
    Calls all;
    for (const Calls& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::wstring Registration(const std::wstring& folder, const std::wstring& name) {
    // 6 is "create or update", which lets a second registration overwrite a task of the same name.
    // S-1-5-32-545 is the built-in Users group and 4 the group logon type that goes with it, so no
    // password is passed (VT_EMPTY). The final empty BSTR is the security descriptor argument.
    return L"Folder.RegisterTaskDefinition|" + folder + L"|" + name + L"|6|BSTR:S-1-5-32-545|VT_EMPTY|4|BSTR:";
}

// The expected sequence of Snipora's "Excute Note Anytime", folders created when missing.
Calls NoteTaskCalls(bool foldersExist) {
    // A look-up is logged whether or not it succeeds, so both cases share the two Folder.GetFolder
    // lines. Missing folders add one CreateFolder after each look-up, parent before child, because
    // the child's look-up is made on the parent folder.
    Calls open = {L"TaskScheduler.CreateInstance|MTA", L"Service.Connect|VT_EMPTY|VT_EMPTY|VT_EMPTY|VT_EMPTY",
                  L"Service.GetFolder|\\", L"Folder.GetFolder|\\|Dren Corporation"};
    if (!foldersExist)
        open.push_back(L"Folder.CreateFolder|\\|Dren Corporation|BSTR:");
    open.push_back(L"Folder.GetFolder|\\Dren Corporation|Snipora");
    if (!foldersExist)
        open.push_back(L"Folder.CreateFolder|\\Dren Corporation|Snipora|BSTR:");
    // Trigger type 7 fires on registration and a delay of PT0M adds no wait, so the task starts as
    // soon as it is stored. Action type 0 runs a program.
    return Join({open,
                 DefinitionCalls(0),
                 {L"Triggers.Create|7", L"RegistrationTrigger.put_Id|Excute Note Anytime",
                  L"RegistrationTrigger.put_Delay|PT0M", L"Definition.get_Actions", L"Actions.Create|0",
                  L"ExecAction.put_Path|" + Setlauncher(), L"ExecAction.put_Arguments|/ExcuteNote",
                  Registration(L"\\Dren Corporation\\Snipora", L"Excute Note Anytime")}});
}

// Opening (or creating) the launcher's folder, and the deletion of a task of the new task's name.
Calls LauncherFolderCalls(const std::wstring& apartment, const std::wstring& task) {
    // Assumes that none of the three folders exists, so each look-up is followed by a creation. A
    // test using this list must therefore start from a store without folder lines. The closing
    // DeleteTask is expected even when there is no such task, and its failure must not stop the
    // registration.
    return {L"TaskScheduler.CreateInstance|" + apartment,
            L"Service.Connect|VT_EMPTY|VT_EMPTY|VT_EMPTY|VT_EMPTY",
            L"Service.GetFolder|\\",
            L"Folder.GetFolder|\\|Dren Corporation",
            L"Folder.CreateFolder|\\|Dren Corporation|BSTR:",
            L"Folder.GetFolder|\\Dren Corporation|Panelia",
            L"Folder.CreateFolder|\\Dren Corporation|Panelia|BSTR:",
            L"Folder.GetFolder|\\Dren Corporation\\Panelia|Orvo Capture",
            L"Folder.CreateFolder|\\Dren Corporation\\Panelia|Orvo Capture|BSTR:",
            L"Folder.DeleteTask|\\Dren Corporation\\Panelia\\Orvo Capture|" + task + L"|0"};
}

// Turns a sequence into one string with a call on each line, so a single comparison covers the
// content, order and number of the calls.
std::wstring Lines(const Calls& calls) {
    std::wstring text;
    for (const std::wstring& call : calls)
        text += call + L"\n";
    return text;
}

// As a macro it reports a failure at the line of the test that uses it. The preprocessor splits
// arguments at commas inside braces, so a bare Calls{...} list has to be wrapped in parentheses or
// passed through Join.
#define EXPECT_CALLS(expected, actual) EXPECT_EQ(Lines(expected), Lines(actual))

// Runs `work` on a new thread, after initialising COM there in `model` unless it is -1; returns
// whether COM was still initialised on that thread afterwards, in the same kind.
template <typename F>
std::wstring RunOnThread(int model, F work) {
    // Written only by the new thread and read after join, so it needs no lock.
    std::wstring after;
    std::thread thread([&] {
        // The E_FAIL stands for "not initialised here" and also keeps the CoUninitialize below
        // from running without a matching CoInitializeEx.
        const HRESULT init = model < 0 ? E_FAIL : CoInitializeEx(nullptr, static_cast<DWORD>(model));
        work();
        APTTYPE type{};
        APTTYPEQUALIFIER qualifier{};
        // Asked after the work, so it shows whether the work balanced its own COM calls. The query
        // fails on a thread without COM, but only while no other thread keeps a multithreaded
        // apartment alive; otherwise such a thread counts as an implicit member of it and "MTA"
        // would come back instead of "none".
        if (FAILED(CoGetApartmentType(&type, &qualifier)))
            after = L"none";
        else
            after = type == APTTYPE_MTA ? L"MTA" : L"STA";
        // Ends only the initialisation made above, and only after the apartment has been read.
        if (SUCCEEDED(init))
            CoUninitialize();
    });
    thread.join();
    return after;
}

// ---- Wine's own Task Scheduler ------------------------------------------------------------------

class TaskSchedulerUnderWine : public testing::Test {
protected:
    // Cleans up before the test as well as after it, so folders from a run that broke off cannot
    // influence the file checks.
    void SetUp() override {
        fakes::RemoveLeftoverRegistrations();
        RemoveTaskFolders();
    }
    void TearDown() override { RemoveTaskFolders(); }

    // Wine keeps its task folders and tasks as folders and XML files below system32\tasks.
    static std::wstring TasksFolder() {
        // Returns the vendor's top folder rather than the whole tasks folder, so the clean-up
        // removes nothing that belongs to other programs.
        wchar_t system[MAX_PATH] = {};
        GetSystemDirectoryW(system, MAX_PATH);
        return std::wstring(system) + L"\\tasks\\Dren Corporation";
    }
    // Works depth first, because RemoveDirectoryW takes only an empty folder. If the folder does
    // not exist, the search fails, the loop is skipped and the failing RemoveDirectoryW is
    // ignored, so calling it on a clean system does no harm.
    static void RemoveTree(const std::wstring& folder) {
        WIN32_FIND_DATAW data{};
        HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = data.cFileName;
                // Following "." would recurse into the same folder without end, and ".." would
                // climb out of the tree and delete its neighbours.
                if (name == L"." || name == L"..")
                    continue;
                const std::wstring path = folder + L"\\" + name;
                if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    RemoveTree(path);
                else
                    DeleteFileW(path.c_str());
            } while (FindNextFileW(find, &data));
            // The search handle is closed before the folder is removed, since an open handle to a
            // directory can hold up its removal.
            FindClose(find);
        }
        RemoveDirectoryW(folder.c_str());
    }
    static void RemoveTaskFolders() { RemoveTree(TasksFolder()); }
};

TEST_F(TaskSchedulerUnderWine, EveryRegistrationAndDeletionEndsQuietlyWithFalse) {
    // Without elevation the same calls return false before they reach the scheduler, and the test
    // would pass without having tried Wine's service.
    ASSERT_TRUE(IsElevatedAdministrator());
    {
        // Wine connects and makes folders, but refuses the principal: nothing gets registered.
        CSniporaTask task;
        // Opening succeeds here, so the false results that follow come from the registration and
        // the deletion and not from a missing connection.
        EXPECT_TRUE(task.OpenSniporaTaskFolder(tasknames::kNoteAnytimeTask, tasknames::kSetlauncherProgram));
        EXPECT_FALSE(task.RegisterImmediateTask(tasknames::kSetlauncherArgument));
        EXPECT_FALSE(task.DeleteTask(tasknames::kNoteAnytimeTask));
    }
    // The path repeats the task's folder path below the tasks folder, with the task's name as the
    // file name. It shows that the refused registration left no file behind.
    EXPECT_FALSE(testsupport::FileExists(TasksFolder() + L"\\Snipora\\Excute Note Anytime"));
    EXPECT_FALSE(CSniporaTask::RunNoteAnytimeTask());
    EXPECT_FALSE(CSniporaTask::UninstallCleanUp(tasknames::kSniporaLogonTask));
    CSniporaTask::RemoveTasksAtUninstall();

    EXPECT_FALSE(CTaskManager::RegisterLogonTask(tasknames::kLauncherTask, 30, L"C:\\Launcher\\OrvoClip.exe", L""));
    EXPECT_FALSE(CTaskManager::RegisterImmediateTask(tasknames::kLauncherFolderPath, tasknames::kAppvokeTask,
                                                     tasknames::kAppvokeTask, L"C:\\Launcher\\ShellAppvoke.exe",
                                                     L"C:\\Launcher", tasknames::kExecuteClipArgument));
    // Both registrations above were refused, so there is no task to delete and these must report
    // false as well.
    EXPECT_FALSE(CTaskManager::DeleteTaskAndFolder(tasknames::kLauncherTask));
    EXPECT_FALSE(CTaskManager::DeleteTaskAndFolder(tasknames::kAppvokeTask));
    EXPECT_FALSE(testsupport::FileExists(TasksFolder() + L"\\Panelia\\Orvo Capture\\Orvo Clip"));
    EXPECT_FALSE(testsupport::FileExists(TasksFolder() + L"\\Panelia\\Orvo Capture\\Appvoke"));
}

// ---- the full sequences, against the fake task service ------------------------------------------

class TaskSequence : public testing::Test {
protected:
    // Holds the log of calls and the task store that the tests read and set. It is declared before
    // the class registration, so it is constructed first and destroyed last, and the log outlives
    // the registered service.
    fakes::FakeSession fakes_;
    // Directs the real Task Scheduler class id to the fake DLL for the length of one test. The
    // code under test creates its service in the ordinary way and needs no hook.
    fakes::ClassRegistration service_{CLSID_TaskScheduler, fakes::TaskServiceDll()};
};

TEST_F(TaskSequence, NoteAnytimeTaskRegistersSetlauncherForTheUsersGroupAtOnce) {
    EXPECT_TRUE(CSniporaTask::RunNoteAnytimeTask());
    EXPECT_CALLS(NoteTaskCalls(false), fakes_.Calls());
    // Fields in the store are separated by tabs: the kind and the full path, then for a task its
    // program, arguments and working folder. The note task sets no working folder, so its line
    // ends with an empty field.
    EXPECT_EQ(fakes_.TaskStore(),
              L"folder\t\\Dren Corporation\n"
              L"folder\t\\Dren Corporation\\Snipora\n"
              L"task\t\\Dren Corporation\\Snipora\\Excute Note Anytime\t" +
                  Setlauncher() + L"\t/ExcuteNote\t\n");
}

TEST_F(TaskSequence, NoteAnytimeTaskRegisteredTwiceReplacesTheFirst) {
    ASSERT_TRUE(CSniporaTask::RunNoteAnytimeTask());
    // Drops the first registration's calls, so the comparison below covers the second sequence
    // alone.
    fakes_.ClearCalls();
    // The stored task is changed behind Snipora's back; the second registration overwrites it.
    fakes_.SetTaskStore(
        L"folder\t\\Dren Corporation\nfolder\t\\Dren Corporation\\Snipora\n"
        L"task\t\\Dren Corporation\\Snipora\\Excute Note Anytime\tC:\\old.exe\t/old\t\n");
    EXPECT_TRUE(CSniporaTask::RunNoteAnytimeTask());
    // The folders are in the store this time, so the same sequence is expected without its two
    // CreateFolder calls.
    EXPECT_CALLS(NoteTaskCalls(true), fakes_.Calls());
    EXPECT_EQ(fakes_.TaskStore(),
              L"folder\t\\Dren Corporation\n"
              L"folder\t\\Dren Corporation\\Snipora\n"
              L"task\t\\Dren Corporation\\Snipora\\Excute Note Anytime\t" +
                  Setlauncher() + L"\t/ExcuteNote\t\n");
}

TEST_F(TaskSequence, LogonTaskOfALauncherUnderSpacesGetsItsPathUnquotedAndThirtySeconds) {
    // Has spaces and parentheses on purpose: the path must reach put_Path without quotes and
    // without being split at a space.
    const std::wstring launcher = L"C:\\Program Files (x86)\\Dren\\Orvo Clip\\Orvo Clip.exe";
    EXPECT_TRUE(CTaskManager::RegisterLogonTask(tasknames::kLauncherTask, tasknames::kLauncherLogonDelaySeconds,
                                                launcher.c_str(), L""));
    // 30 seconds become PT30S, and the working folder is the launcher's path up to and including
    // its last backslash. Trigger type 9 is a logon trigger; its delay is set before its id, the
    // reverse of the registration trigger. The empty argument string is still passed to
    // put_Arguments.
    EXPECT_CALLS(Join({LauncherFolderCalls(L"STA", L"Orvo Clip"),
                       DefinitionCalls(1),
                       {L"Triggers.Create|9", L"LogonTrigger.put_Delay|PT30S", L"LogonTrigger.put_Id|Orvo Clip",
                        L"Definition.get_Actions", L"Actions.Create|0", L"ExecAction.put_Path|" + launcher,
                        L"ExecAction.put_WorkingDirectory|C:\\Program Files (x86)\\Dren\\Orvo Clip\\",
                        L"ExecAction.put_Arguments|",
                        Registration(L"\\Dren Corporation\\Panelia\\Orvo Capture", L"Orvo Clip")}}),
                 fakes_.Calls());
}

TEST_F(TaskSequence, AppvokeTaskSetsTheWorkingFolderFirstAndReplacesAnOldOne) {
    // Only the task line is stored and no folder lines, so the folder look-ups fail and the three
    // creations of LauncherFolderCalls are expected.
    fakes_.SetTaskStore(L"task\t\\Dren Corporation\\Panelia\\Orvo Capture\\Appvoke\tC:\\old.exe\t\t\n");
    EXPECT_TRUE(CTaskManager::RegisterImmediateTask(tasknames::kLauncherFolderPath, tasknames::kAppvokeTask,
                                                    tasknames::kAppvokeTask, L"C:\\Orvo Clip\\ShellAppvoke.exe",
                                                    L"C:\\Orvo Clip", tasknames::kExecuteNoteArgument));
    // The working folder is handed over as the caller gave it, without a trailing backslash,
    // whereas the logon task derives its own from the program path.
    EXPECT_CALLS(
        Join({LauncherFolderCalls(L"STA", L"Appvoke"),
              DefinitionCalls(0),
              {L"Triggers.Create|7", L"RegistrationTrigger.put_Id|Appvoke", L"RegistrationTrigger.put_Delay|PT0M",
               L"Definition.get_Actions", L"Actions.Create|0", L"ExecAction.put_WorkingDirectory|C:\\Orvo Clip",
               L"ExecAction.put_Path|C:\\Orvo Clip\\ShellAppvoke.exe", L"ExecAction.put_Arguments|/ExecuteNote",
               Registration(L"\\Dren Corporation\\Panelia\\Orvo Capture", L"Appvoke")}}),
        fakes_.Calls());
    // Checks the end of the stored line, from the folder name to the working folder, which shows
    // that the new program stands under the task's name.
    EXPECT_NE(fakes_.TaskStore().find(L"\\Orvo Capture\\Appvoke\tC:\\Orvo Clip\\ShellAppvoke.exe\t/ExecuteNote\t"
                                      L"C:\\Orvo Clip\n"),
              std::wstring::npos);
}

// Makes one kind of call fail at a time, taking the names from the expected sequence itself, so a
// step added to NoteTaskCalls is covered without a change here.
TEST_F(TaskSequence, AnyFailingStepEndsTheRegistrationWithNoFurtherCall) {
    // Every call of the sequence, except the folder look-ups whose failure means "create it".
    for (const std::wstring& step : NoteTaskCalls(false)) {
        // Cuts the arguments off: "Triggers.Create|7" becomes "Triggers.Create". An entry without
        // a bar, such as "Definition.get_Actions", makes find return npos, and substr then keeps
        // the whole text.
        const std::wstring name = step.substr(0, step.find(L'|'));
        if (name == L"Folder.GetFolder")
            continue;
        SCOPED_TRACE(testing::Message() << "failing " << std::string(name.begin(), name.end()));
        // The store is emptied for each step because folders left by the step before would make
        // the look-ups succeed, and Folder.CreateFolder would then not be called at all.
        fakes_.SetTaskStore(L"");
        fakes_.ClearCalls();
        fakes_.FailCalls(name);
        EXPECT_FALSE(CSniporaTask::RunNoteAnytimeTask());
        const Calls calls = fakes_.Calls();
        // Must stop the test, since back() on an empty vector is undefined.
        ASSERT_FALSE(calls.empty());
        // The failing call has to be the last in the log. Calls are failed by name, so
        // Folder.CreateFolder, which occurs twice in the sequence, already ends it at the first
        // folder.
        EXPECT_EQ(calls.back().substr(0, name.size()), name);
        // Only tasks are ruled out. Folders created before the failing step may remain.
        EXPECT_EQ(fakes_.TaskStore().find(L"task\t"), std::wstring::npos);
    }
}

TEST_F(TaskSequence, AThreadInEitherApartmentStillRegistersAndKeepsItsCom) {
    // Snipora's form initialises the multithreaded apartment and ends it when done; the
    // launcher's the single-threaded one. A thread already in the other kind keeps it.
    EXPECT_EQ(RunOnThread(-1, [] { EXPECT_TRUE(CSniporaTask::RunNoteAnytimeTask()); }), L"none");
    EXPECT_EQ(RunOnThread(COINIT_APARTMENTTHREADED, [] { EXPECT_TRUE(CSniporaTask::RunNoteAnytimeTask()); }), L"STA");
    EXPECT_EQ(RunOnThread(COINIT_MULTITHREADED,
                          [] {
                              EXPECT_TRUE(CTaskManager::RegisterLogonTask(tasknames::kLauncherTask, 30,
                                                                          L"C:\\L\\OrvoClip.exe", L""));
                          }),
              L"MTA");
    // Returns true because the run before it registered this very task in the shared store.
    EXPECT_EQ(RunOnThread(-1, [] { EXPECT_TRUE(CTaskManager::DeleteTaskAndFolder(tasknames::kLauncherTask)); }),
              L"none");
    // One creation per run, in order: the note task's own choice, the caller's STA, the caller's
    // MTA, and the launcher's own choice. The middle two show that an existing apartment is used
    // as it is.
    EXPECT_EQ(fakes_.Calls(L"TaskScheduler.CreateInstance"),
              (Calls{L"TaskScheduler.CreateInstance|MTA", L"TaskScheduler.CreateInstance|STA",
                     L"TaskScheduler.CreateInstance|MTA", L"TaskScheduler.CreateInstance|STA"}));
}

TEST_F(TaskSequence, ALongerSetlauncherPathIsRefusedNotCut) {
    // The expanded path must fit 256 characters with its terminator; the part after
    // %ProgramFiles% ("\Dren\Snipora\Setlauncher.exe") has 29.
    const std::wstring saved = ProgramFiles();
    // 255 characters and the terminator fill the 256 exactly; 256 is the first length that does
    // not fit, and 300 is well beyond it.
    for (const size_t total : {255u, 256u, 300u}) {
        // 3 characters for the drive, 29 for the fixed part and the rest filled with p: a total of
        // 255 takes 223 of them. The expected path below uses this string and not ProgramFiles(),
        // whose MAX_PATH buffer cannot hold the 271 characters of the longest case.
        const std::wstring programFiles = L"C:\\" + std::wstring(total - 29 - 3, L'p');
        SetEnvironmentVariableW(L"ProgramFiles", programFiles.c_str());
        fakes_.ClearCalls();
        fakes_.SetTaskStore(L"");
        const bool registered = CSniporaTask::RunNoteAnytimeTask();
        const Calls paths = fakes_.Calls(L"ExecAction.put_Path");
        if (total <= 255) {
            EXPECT_TRUE(registered) << total;
            EXPECT_EQ(paths, Calls{L"ExecAction.put_Path|" + programFiles + L"\\Dren\\Snipora\\Setlauncher.exe"});
        } else {
            EXPECT_FALSE(registered) << total;
            // An empty log means that the length is checked before COM is used, so a refusal
            // leaves no folders behind.
            EXPECT_TRUE(fakes_.Calls().empty()) << total;
        }
    }
    // The environment belongs to the whole process, so later tests would see the long folder. The
    // checks above are all EXPECTs, which do not return early, so this line is reached after a
    // failure too.
    SetEnvironmentVariableW(L"ProgramFiles", saved.c_str());
}

TEST_F(TaskSequence, WithoutAnElevatedTokenNothingIsRegisteredOrDeleted) {
    // Holds every task the calls below name, so a deletion that got through would change the
    // store.
    const std::wstring store =
        L"folder\t\\Dren Corporation\nfolder\t\\Dren Corporation\\Snipora\n"
        L"folder\t\\Dren Corporation\\Panelia\nfolder\t\\Dren Corporation\\Panelia\\Orvo Capture\n"
        L"task\t\\Dren Corporation\\Snipora\\Excute Note Anytime\tC:\\s.exe\t/ExcuteNote\t\n"
        L"task\t\\Dren Corporation\\Snipora\\Snipora\tC:\\s.exe\t\t\n"
        L"task\t\\Dren Corporation\\Panelia\\Orvo Capture\\Orvo Clip\tC:\\o.exe\t\t\n";
    fakes_.SetTaskStore(store);
    testsupport::UnelevatedThread unelevated;
    ASSERT_TRUE(unelevated.ok());
    // Proves that the thread really lost its elevation; without this the refusals below would say
    // nothing about their cause.
    ASSERT_FALSE(IsElevatedAdministrator());
    {
        CSniporaTask task;
        EXPECT_FALSE(task.OpenSniporaTaskFolder(tasknames::kNoteAnytimeTask, tasknames::kSetlauncherProgram));
        EXPECT_FALSE(task.RegisterImmediateTask(tasknames::kSetlauncherArgument));
        EXPECT_FALSE(task.DeleteTask(tasknames::kNoteAnytimeTask));
    }
    EXPECT_FALSE(CSniporaTask::RunNoteAnytimeTask());
    EXPECT_FALSE(CSniporaTask::UninstallCleanUp(tasknames::kSniporaLogonTask));
    CSniporaTask::RemoveTasksAtUninstall();
    EXPECT_FALSE(CTaskManager::RegisterLogonTask(tasknames::kLauncherTask, 30, L"C:\\L\\OrvoClip.exe", L""));
    EXPECT_FALSE(CTaskManager::RegisterImmediateTask(tasknames::kLauncherFolderPath, tasknames::kAppvokeTask,
                                                     tasknames::kAppvokeTask, L"C:\\L\\ShellAppvoke.exe", L"C:\\L",
                                                     tasknames::kExecuteClipArgument));
    EXPECT_FALSE(CTaskManager::DeleteTaskAndFolder(tasknames::kLauncherTask));
    // Not even the creation of the service may be logged: the check for elevation comes before any
    // use of COM.
    EXPECT_TRUE(fakes_.Calls().empty()) << Lines(fakes_.Calls());
    EXPECT_EQ(fakes_.TaskStore(), store);
}

TEST_F(TaskSequence, SniporaUninstallDeletesBothOfItsTasksAndKeepsTheFolder) {
    fakes_.SetTaskStore(
        L"folder\t\\Dren Corporation\nfolder\t\\Dren Corporation\\Snipora\n"
        L"task\t\\Dren Corporation\\Snipora\\Excute Note Anytime\tC:\\s.exe\t/ExcuteNote\t\n"
        L"task\t\\Dren Corporation\\Snipora\\Snipora\tC:\\s.exe\t\t\n");
    CSniporaTask::RemoveTasksAtUninstall();
    // Two passes with a service object each. The first opens the folder step by step from the root
    // and deletes the note task without looking it up. The second goes straight to the folder by
    // its full path and asks for the "Snipora" task before deleting it.
    EXPECT_CALLS(
        (Calls{L"TaskScheduler.CreateInstance|MTA", L"Service.Connect|VT_EMPTY|VT_EMPTY|VT_EMPTY|VT_EMPTY",
               L"Service.GetFolder|\\", L"Folder.GetFolder|\\|Dren Corporation",
               L"Folder.GetFolder|\\Dren Corporation|Snipora", L"Folder.GetFolder|\\Dren Corporation|Snipora",
               L"Folder.DeleteTask|\\Dren Corporation\\Snipora|Excute Note Anytime|0",
               L"TaskScheduler.CreateInstance|STA", L"Service.Connect|VT_EMPTY|VT_EMPTY|VT_EMPTY|VT_EMPTY",
               L"Service.GetFolder|\\Dren Corporation\\Snipora", L"Folder.GetTask|\\Dren Corporation\\Snipora|Snipora",
               L"Folder.DeleteTask|\\Dren Corporation\\Snipora|Snipora|0"}),
        fakes_.Calls());
    EXPECT_EQ(fakes_.TaskStore(), L"folder\t\\Dren Corporation\nfolder\t\\Dren Corporation\\Snipora\n");

    // Nothing left to delete: the clean-up looks for "Snipora" and deletes nothing.
    fakes_.ClearCalls();
    CSniporaTask::RemoveTasksAtUninstall();
    // The filter includes the task's name because the first pass deletes without a look-up and may
    // still log a DeleteTask for the note task.
    EXPECT_TRUE(fakes_.Calls(L"Folder.DeleteTask|\\Dren Corporation\\Snipora|Snipora").empty());
    EXPECT_EQ(fakes_.Calls(L"Folder.GetTask"), Calls{L"Folder.GetTask|\\Dren Corporation\\Snipora|Snipora"});
}

TEST_F(TaskSequence, LauncherUninstallTriesTheFolderAfterEachDeletedTaskOnly) {
    const std::wstring folders =
        L"folder\t\\Dren Corporation\nfolder\t\\Dren Corporation\\Panelia\n"
        L"folder\t\\Dren Corporation\\Panelia\\Orvo Capture\n";
    fakes_.SetTaskStore(folders +
                        L"task\t\\Dren Corporation\\Panelia\\Orvo Capture\\Orvo Clip\tC:\\o.exe\t\t\n"
                        L"task\t\\Dren Corporation\\Panelia\\Orvo Capture\\Appvoke\tC:\\a.exe\t\t\n");
    // "Orvo Clip" goes; the folder still holds "Appvoke" and stays. Then "Appvoke" and the folder go.
    EXPECT_TRUE(CTaskManager::DeleteTaskAndFolder(tasknames::kLauncherTask));
    // Both calls return true, although the first could not remove the folder: the result tells of
    // the task and not of the folder.
    EXPECT_TRUE(CTaskManager::DeleteTaskAndFolder(tasknames::kAppvokeTask));
    // Deletion opens the folder by its full path in one step. It does not walk down from the root
    // as registration does, so it creates no missing folder.
    const Calls deleteOne = {L"Service.Connect|VT_EMPTY|VT_EMPTY|VT_EMPTY|VT_EMPTY",
                             L"Service.GetFolder|\\Dren Corporation\\Panelia\\Orvo Capture"};
    // The folder's deletion is tried after each task, with no check beforehand whether it is
    // empty. It is called on the parent, which is why "Panelia" is opened once more.
    EXPECT_CALLS(
        Join({{L"TaskScheduler.CreateInstance|STA"},
              deleteOne,
              {L"Folder.DeleteTask|\\Dren Corporation\\Panelia\\Orvo Capture|Orvo Clip|0",
               L"Service.GetFolder|\\Dren Corporation\\Panelia",
               L"Folder.DeleteFolder|\\Dren Corporation\\Panelia|Orvo Capture|0", L"TaskScheduler.CreateInstance|STA"},
              deleteOne,
              {L"Folder.DeleteTask|\\Dren Corporation\\Panelia\\Orvo Capture|Appvoke|0",
               L"Service.GetFolder|\\Dren Corporation\\Panelia",
               L"Folder.DeleteFolder|\\Dren Corporation\\Panelia|Orvo Capture|0"}}),
        fakes_.Calls());
    // Only the innermost folder goes; "Panelia" stays although it is now empty.
    EXPECT_EQ(fakes_.TaskStore(), L"folder\t\\Dren Corporation\nfolder\t\\Dren Corporation\\Panelia\n");

    // "Orvo Clip" absent: its deletion fails and no folder deletion is attempted.
    fakes_.SetTaskStore(folders);
    // The two deletions above logged DeleteFolder calls, which would spoil the check for none
    // below.
    fakes_.ClearCalls();
    EXPECT_FALSE(CTaskManager::DeleteTaskAndFolder(tasknames::kLauncherTask));
    EXPECT_TRUE(fakes_.Calls(L"Folder.DeleteFolder").empty());
    EXPECT_EQ(fakes_.TaskStore(), folders);
}

}  // namespace
