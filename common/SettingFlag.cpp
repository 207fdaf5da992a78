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

}  // namespace settingflag
