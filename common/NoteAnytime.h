#pragma once
#include <string>

// Handing a clip to the Note Anytime store app: the app is activated with "/setpng:" followed
// by the Base64 text of the clip's PNG file. An elevated process cannot activate a store app,
// so there the scheduled task "Excute Note Anytime" runs Setlauncher unelevated, which reads
// "Cut.png" from the temporary folder and activates the app the same way.

// "/setpng:" followed by the Base64 text of the file; "/setpng:" alone when the path is empty
// or the file is missing or cannot be read.
std::wstring NoteAnytimeArgument(const std::wstring& pngPath);

// "Cut.png" in the temporary clip files' folder (the one Copy and Send to note write); empty
// when that path does not fit MAX_PATH.
std::wstring TempClipPngPath();

// Sends `pngPath` (the temporary "Cut.png") to Note Anytime: through the task when this process
// runs elevated, else by activating the app directly (which blocks for three seconds).
void SendPngToNoteAnytime(const std::wstring& pngPath);
