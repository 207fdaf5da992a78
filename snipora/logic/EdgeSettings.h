#pragma once
// The Edge clip's tunable values: the two registry sets ("Hybird" for the lasso, "Details" for
// the brushes), the rules that load them, and the values every Edge clip of the process shares.
#include <cstdint>
#include <optional>
#include <string>

namespace edge {

// The settings a library run and a stamp use. The lasso takes them from the "Hybird" set, the
// brushes from the "Details" set.
struct EdgeClipSettings {
    bool reduce = false;
    float smoothness = 0.0f;
    float alphaBorderRadius = 0.0f;
    float updateRadius = 0.0f;
    float brushRadius = 0.0f;
    int32_t brushType = 0;  // 0 remove, 1 add, anything else marks computed foreground
};

enum class EdgeSet { Hybird, Details };

// Where the values live: the current user's registry in the program. A read gives nothing when
// the value is missing or cannot be read; the rules below write the default back then.
class EdgeValueStore {
public:
    virtual ~EdgeValueStore() = default;
    virtual bool KeyExists(EdgeSet set) = 0;
    virtual bool CreateKey(EdgeSet set) = 0;
    virtual std::optional<uint32_t> ReadDWORD(EdgeSet set, const wchar_t* name) = 0;
    virtual std::optional<std::wstring> ReadString(EdgeSet set, const wchar_t* name) = 0;
    virtual void WriteDWORD(EdgeSet set, const wchar_t* name, uint32_t value) = 0;
    virtual void WriteString(EdgeSet set, const wchar_t* name, const std::wstring& text) = 0;
};

inline constexpr wchar_t kBrushRadiusName[] = L"BrushRadius";
inline constexpr wchar_t kUpdateRegionRadiusName[] = L"UpdateRegionRadius";
inline constexpr wchar_t kAlphaBorderRadiusName[] = L"AlphaBorderRadius";
inline constexpr wchar_t kFParamName[] = L"fParam";
inline constexpr wchar_t kIParamName[] = L"iParam";

struct EdgeSetDefaults {
    uint32_t brushRadius;
    uint32_t updateRegionRadius;
    uint32_t alphaBorderRadius;
};
inline constexpr EdgeSetDefaults kHybirdDefaults{2, 104, 3};
inline constexpr EdgeSetDefaults kDetailsDefaults{1, 30, 3};
inline constexpr wchar_t kFParamDefault[] = L"1";
inline constexpr uint32_t kIParamDefault = 5;

// One set for every Edge clip of the process: the values loaded last, the previous position
// of a brush stroke and the pointer-move counter.
struct EdgeGlobals {
    float brushRadius = 4.0f;
    float updateRegionRadius = 100.0f;
    float alphaBorderRadius = 3.0f;
    float fParam = 0.0f;
    int32_t iParam = 0;
    int prevX = 0;
    int prevY = 0;
    int32_t moveCount = 0;
};
EdgeGlobals& ProcessEdgeGlobals();

// Loads a set into `globals`: an existing key has each value read, a value that cannot be read
// (an empty "fParam" counts as missing) written with its default and the default used; a
// missing key is created with all the defaults of the set. "fParam" and "iParam" belong to
// "Hybird" only; "iParam" is loaded by LoadIParam.
void LoadEdgeSet(EdgeValueStore& store, EdgeSet set, EdgeGlobals& globals);
// "iParam" alone, by the same rule (a missing "Hybird" key is created with "iParam" only).
void LoadIParam(EdgeValueStore& store, EdgeGlobals& globals);
// A decimal number as the platform's wide ato-f reads it: leading blanks skipped, the longest
// number prefix taken, 0 when there is none.
float ParseFParam(const std::wstring& text);

}  // namespace edge
