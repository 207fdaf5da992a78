#pragma once
#include <string>

// Snipora's version file, "%programfiles%\Dren\Snipora\Version.txt", which the installer puts
// beside the program: a first line with the version, and an [InstallationInfo] section whose
// "Version" key names the installed package.
namespace versionfile {

// The path with the environment expanded (for the 32-bit program, the 32-bit program folder).
std::wstring Path();

// The first line of the file (at most 99 characters, without its line end), converted from the
// system's ANSI code page; empty when the file is missing or unreadable.
std::wstring ReadCurrentVersion(const std::wstring& path = Path());
// "Version" in the section "InstallationInfo" (at most 254 characters); empty by default.
std::wstring ReadInstalledVersion(const std::wstring& path = Path());

}  // namespace versionfile
