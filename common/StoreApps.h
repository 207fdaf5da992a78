#pragma once
#include <windows.h>

#include <string>

// Whether a store app is installed for the current user (through the Windows Runtime package
// manager), and activating one with arguments (through the application activation manager).
// Stateless; nothing is reported and nothing throws.
namespace storeapps {

// Package family names and application user model ids of the store apps the suite reaches.
inline constexpr wchar_t kNoteAnytimeFamily[] = L"MetaMoJi.NoteAnytimeforOrvo_ds5gg0e5eywhc";
inline constexpr wchar_t kNoteAnytimeAppId[] = L"MetaMoJi.NoteAnytimeforOrvo_ds5gg0e5eywhc!App";
inline constexpr wchar_t kOrvoClipFamily[] = L"5C2E71F0.OrvoClip_0h4tqz8wk1rmv";
inline constexpr wchar_t kOrvoClipAppId[] = L"5C2E71F0.OrvoClip_0h4tqz8wk1rmv!OrvoClipApp";
inline constexpr wchar_t kOrvoPaperFamily[] = L"5C2E71F0.OrvoPaper_0h4tqz8wk1rmv";
inline constexpr wchar_t kOrvoPaperAppId[] = L"5C2E71F0.OrvoPaper_0h4tqz8wk1rmv!OrvoPaperApp";

}  // namespace storeapps

// The string form ("S-1-…") of the process user's security identifier; empty on any failure.
std::wstring GetCurrentUserSid();

// True when at least one package installed for the current user has exactly this family name
// (letter case counts). Initialises COM for the call (single-threaded; a thread already in the
// multithreaded apartment keeps it). A missing package manager or any failing call answers
// false.
bool IsPackageFamilyInstalled(const wchar_t* familyName);

// The settings plug-in's form of the same question: it runs in its host's COM apartment and
// initialises nothing itself, compares family names without regard to case, and passes over
// packages whose id or family name is missing.
bool IsPackageFamilyInstalledAnyCase(const wchar_t* familyName);

// Starts or brings forward the app `appId` with `arguments` (AO_NONE), then waits three
// seconds, blocking the calling thread. Initialises COM for the call (multithreaded; a thread
// already in a single-threaded apartment keeps it). The caller does not learn the outcome.
void ActivateStoreApp(const wchar_t* appId, const wchar_t* arguments);

// The activation itself, in the calling thread's COM apartment (initialised by the caller): the
// activation manager is created in process and asked once. When it could be created it is kept
// for `settleMs` more (0: released at once), whatever it answered. The caller does not learn the
// outcome; nothing throws from COM.
void ActivateStoreAppInApartment(const wchar_t* appId, const wchar_t* arguments, DWORD settleMs);
