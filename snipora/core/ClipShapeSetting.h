#pragma once
// The one reader and writer of the stored clip shape ("ClipShape" under the Startup key).
#include "base/ClipShape.h"

// The stored shape, created with the rectangle when missing. A value that names no shape reads
// as the rectangle and is written back, so every reader sees the same shape.
ClipShape ReadClipShape();

// Stores `shape`, creating the key when needed.
void StoreClipShape(ClipShape shape);
