/*
 * Loads the Edge values from a store into shared globals and repairs the store on the way: a
 * missing value is written back with its default, and that default is used. LoadEdgeSet handles a
 * set and LoadIParam a single value. Both sets land in the same radius fields, so the later load
 * wins and a caller must copy what it needs before loading the other.
 */
#include "snipora/logic/EdgeSettings.h"

#include <cwchar>

namespace edge {

EdgeGlobals& ProcessEdgeGlobals() {
    static EdgeGlobals globals;
    return globals;
}

float ParseFParam(const std::wstring& text) {
    // wcstod in the "C" locale: the decimal point is '.', whatever the user's locale says.
    const wchar_t* begin = text.c_str();
    wchar_t* end = nullptr;
    const double value = std::wcstod(begin, &end);
    // The end pointer stays at the start when no number was read: "abc" gives 0, while "2x" gives
    // 2.
    return end == begin ? 0.0f : static_cast<float>(value);
}

namespace {

float EnsureDWORD(EdgeValueStore& store, EdgeSet set, const wchar_t* name, uint32_t defaultValue) {
    // Tests whether a value exists, not what it is, so a stored 0 is kept.
    if (const std::optional<uint32_t> value = store.ReadDWORD(set, name))
        return static_cast<float>(*value);
    store.WriteDWORD(set, name, defaultValue);
    return static_cast<float>(defaultValue);
}

float EnsureFParam(EdgeValueStore& store) {
    const std::optional<std::wstring> text = store.ReadString(EdgeSet::Hybird, kFParamName);
    // Text that is present but not a number, such as "abc", is left in the store and counts as 0.
    if (text && !text->empty())
        return ParseFParam(*text);
    store.WriteString(EdgeSet::Hybird, kFParamName, kFParamDefault);
    return ParseFParam(kFParamDefault);
}

}  // namespace

void LoadEdgeSet(EdgeValueStore& store, EdgeSet set, EdgeGlobals& globals) {
    const EdgeSetDefaults& defaults = set == EdgeSet::Hybird ? kHybirdDefaults : kDetailsDefaults;
    if (!store.KeyExists(set)) {
        store.CreateKey(set);
        store.WriteDWORD(set, kBrushRadiusName, defaults.brushRadius);
        store.WriteDWORD(set, kUpdateRegionRadiusName, defaults.updateRegionRadius);
        store.WriteDWORD(set, kAlphaBorderRadiusName, defaults.alphaBorderRadius);
        globals.brushRadius = static_cast<float>(defaults.brushRadius);
        globals.updateRegionRadius = static_cast<float>(defaults.updateRegionRadius);
        globals.alphaBorderRadius = static_cast<float>(defaults.alphaBorderRadius);
        // Only a newly created key gets "iParam" here; for an existing one it is left to
        // LoadIParam.
        if (set == EdgeSet::Hybird) {
            store.WriteString(set, kFParamName, kFParamDefault);
            store.WriteDWORD(set, kIParamName, kIParamDefault);
            globals.fParam = ParseFParam(kFParamDefault);
            globals.iParam = static_cast<int32_t>(kIParamDefault);
        }
        return;
    }
    globals.brushRadius = EnsureDWORD(store, set, kBrushRadiusName, defaults.brushRadius);
    globals.updateRegionRadius = EnsureDWORD(store, set, kUpdateRegionRadiusName, defaults.updateRegionRadius);
    globals.alphaBorderRadius = EnsureDWORD(store, set, kAlphaBorderRadiusName, defaults.alphaBorderRadius);
    if (set == EdgeSet::Hybird)
        globals.fParam = EnsureFParam(store);
}

void LoadIParam(EdgeValueStore& store, EdgeGlobals& globals) {
    // A later LoadEdgeSet finds this key present and fills in its other values one by one.
    if (!store.KeyExists(EdgeSet::Hybird))
        store.CreateKey(EdgeSet::Hybird);
    if (const std::optional<uint32_t> value = store.ReadDWORD(EdgeSet::Hybird, kIParamName)) {
        // The stored bits are taken as signed: 0xFFFFFFFF becomes -1.
        globals.iParam = static_cast<int32_t>(*value);
        return;
    }
    store.WriteDWORD(EdgeSet::Hybird, kIParamName, kIParamDefault);
    globals.iParam = static_cast<int32_t>(kIParamDefault);
}

}  // namespace edge
