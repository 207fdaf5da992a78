#pragma once
#include <string>

// The temporary clip files "Cut.png" and "Cut.gif" live in "Temp" below the user's local
// application-data folder. On Windows that is the usual temporary folder (%TEMP%); under Wine
// %TEMP% is another folder. Every program that writes, reads or deletes the files takes the
// folder from here, so that they all meet in one place.
namespace tempclip {

// The folder, without a trailing backslash. Empty when the local application-data folder
// cannot be found.
std::wstring Folder();

// `name` in that folder; empty when there is no folder or the path would not fit MAX_PATH.
// Writers ask for the folder to be created when it is missing (a fresh Wine prefix has none).
std::wstring FilePath(const wchar_t* name, bool createFolder = false);

}  // namespace tempclip

// Deletes "Cut.png" and then "Cut.gif" in that folder, each when it exists.
void DeleteTempClipFiles();
