/*
 * Turns a PNG file into a "/setpng:" activation argument and passes it to the store app. An
 * elevated process starts the scheduled task instead, so `pngPath` goes unused there.
 */
#include "common/NoteAnytime.h"

#include <windows.h>

#include <shlwapi.h>

#include "base/Base64.h"
#include "common/SessionHelpers.h"
#include "common/SniporaTask.h"
#include "common/StoreApps.h"
#include "common/TempClipFiles.h"

namespace {

constexpr wchar_t kSetPng[] = L"/setpng:";

}  // namespace

std::wstring NoteAnytimeArgument(const std::wstring& pngPath) {
    std::wstring text;
    // Whatever a failed encode left in `text` is dropped, leaving the bare prefix.
    if (!pngPath.empty() && !CBase64::EncodeFile(pngPath.c_str(), text))
        text.clear();
    return kSetPng + text;
}

std::wstring TempClipPngPath() {
    return tempclip::FilePath(L"Cut.png");
}

void SendPngToNoteAnytime(const std::wstring& pngPath) {
    if (IsElevatedAdministrator()) {
        CSniporaTask::RunNoteAnytimeTask();
        return;
    }
    ActivateStoreApp(storeapps::kNoteAnytimeAppId, NoteAnytimeArgument(pngPath).c_str());
}
