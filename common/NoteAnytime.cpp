#include "common/NoteAnytime.h"

#include <windows.h>

#include <shlwapi.h>

#include "base/Base64.h"
#include "common/SessionHelpers.h"
#include "common/SniporaTask.h"
#include "common/StoreApps.h"

namespace {

constexpr wchar_t kSetPng[] = L"/setpng:";

}  // namespace

std::wstring NoteAnytimeArgument(const std::wstring& pngPath) {
    std::wstring text;
    if (!pngPath.empty() && !CBase64::EncodeFile(pngPath.c_str(), text))
        text.clear();
    return kSetPng + text;
}

std::wstring TempClipPngPath() {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = ExpandEnvironmentStringsW(L"%TEMP%", path, MAX_PATH);
    if (length == 0 || length > MAX_PATH || !PathAppendW(path, L"Cut.png"))
        return {};
    return path;
}

void SendPngToNoteAnytime(const std::wstring& pngPath) {
    if (IsElevatedAdministrator()) {
        CSniporaTask::RunNoteAnytimeTask();
        return;
    }
    ActivateStoreApp(storeapps::kNoteAnytimeAppId, NoteAnytimeArgument(pngPath).c_str());
}
