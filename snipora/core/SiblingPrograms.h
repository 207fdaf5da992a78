#pragma once
// Programs outside Snipora that it starts: always by full path in Snipora's own folder, with
// that folder as the working folder, so that a program of the same name planted elsewhere
// never runs in their place.

// Starts the program (verb "open", hidden window, not waited for). False when it could not be
// started.
bool StartSiblingProgram(const wchar_t* fileName, const wchar_t* argument);
