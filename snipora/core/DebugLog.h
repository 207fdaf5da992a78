#pragma once
#include <windows.h>

// The trace file: written only while the folder "C:\QSC LOG\" exists (nothing creates it), so
// an ordinary installation opens nothing and writes nothing.

// Appends one entry (header line, the message in the thread's ANSI code page, an empty line)
// to "C:\QSC LOG\<fileName>", or with an empty name to "C:\QSC LOG\<executable>_<pid>.txt".
void WriteLog(const wchar_t* fileName, const wchar_t* message);
// printf-style formatting of wide text, then WriteLog with the default file name.
void DebugLog(const wchar_t* format, ...);
