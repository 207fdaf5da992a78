#include "SettingFlag.h"

#include <windows.h>

#include <cstring>

#include "framework/UniqueHandle.h"

namespace settingflag {

bool IsSettingDialogOpen() {
    UniqueKernelHandle section(OpenFileMappingW(FILE_MAP_READ, FALSE, kName));
    if (!section) {
        // Access denied proves the section exists (its DACL keeps this reader out): it cannot
        // be read, so a dialog is taken to be open. Any other failure (no such object, a
        // different kind of object under the name) means there is no flag.
        return GetLastError() == ERROR_ACCESS_DENIED;
    }
    UniqueHandle<MappedViewTraits> view(MapViewOfFile(section.get(), FILE_MAP_READ, 0, 0, sizeof(DWORD)));
    if (!view)
        return true;
    DWORD value = 0;
    std::memcpy(&value, view.get(), sizeof(value));
    return value != 0;
}

bool WriteSettingFlag(unsigned long value) {
    // The process's own handle; a failed map gives it up so that the next write tries again.
    static HANDLE kept = nullptr;
    HANDLE section = kept;
    if (!section) {
        section = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE | SEC_COMMIT, 0, sizeof(DWORD),
                                     kName);
        if (!section)
            return false;
    }
    UniqueHandle<MappedViewTraits> view(MapViewOfFile(section, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(DWORD)));
    if (!view) {
        CloseHandle(section);
        kept = nullptr;
        return false;
    }
    const DWORD data = value;
    std::memcpy(view.get(), &data, sizeof(data));
    kept = section;
    return true;
}

}  // namespace settingflag
