/*
 * A read that meets an unknown number stores the rectangle before returning it, through the same
 * writer that callers use, and each call works on a registry object of its own.
 */
#include "snipora/core/ClipShapeSetting.h"

#include "common/RegistryMgr.h"
#include "common/RegistryNames.h"

ClipShape ReadClipShape() {
    CRegistryMgr registry;
    const DWORD stored = registry.EnsureDWORD(regnames::kStartup, regnames::kClipShape, regnames::kClipShapeDefault);
    if (!IsKnownClipShapeValue(stored)) {
        StoreClipShape(ClipShape::Rectangle);
        return ClipShape::Rectangle;
    }
    return ClipShapeFromValue(stored);
}

void StoreClipShape(ClipShape shape) {
    CRegistryMgr registry;
    registry.CreateKey(regnames::kStartup);
    registry.SetDWORD(regnames::kStartup, regnames::kClipShape, static_cast<DWORD>(ClipShapeValue(shape)));
}
