#include "SettingFlag.h"

#include <windows.h>

#include <cstring>

#include "framework/UniqueHandle.h"

namespace settingflag {

bool IsSettingDialogOpen() {
    UniqueKernelHandle section(OpenFileMappingW(FILE_MAP_READ, FALSE, kName));
    if (!section)
        return false;
    UniqueHandle<MappedViewTraits> view(MapViewOfFile(section.get(), FILE_MAP_READ, 0, 0, sizeof(DWORD)));
    if (!view)
        return true;
    DWORD value = 0;
    std::memcpy(&value, view.get(), sizeof(value));
    return value != 0;
}

}  // namespace settingflag
