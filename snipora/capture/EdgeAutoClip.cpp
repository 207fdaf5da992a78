/*
 * Connects the Edge clip's core to the clip manager's strategy interface. The constructor finds
 * the segmentation library and gives the core its registry store, the cut function (or null) and a
 * trace sink; after that, pointer and brush events are passed straight on. Track copies the
 * screenshot into the work image before each drag step, and the core reaches that image through a
 * callback. ComposeClip then asks for the changed rectangle to learn what to copy into the result.
 */
#include "snipora/capture/EdgeAutoClip.h"

#include <string>

#include "common/RegistryMgr.h"
#include "common/RegistryNames.h"
#include "snipora/core/DebugLog.h"

// The registry as the Edge clip's value store (current user, through CRegistryMgr).
class CEdgeAutoClip::RegistryStore : public edge::EdgeValueStore {
public:
    bool KeyExists(edge::EdgeSet set) override { return registry_.KeyExists(Key(set)); }
    bool CreateKey(edge::EdgeSet set) override { return registry_.CreateKey(Key(set)); }
    // An empty optional means the value could not be read, which keeps a stored 0 distinct from a
    // missing value.
    std::optional<uint32_t> ReadDWORD(edge::EdgeSet set, const wchar_t* name) override {
        DWORD value = 0;
        if (!registry_.GetDWORD(Key(set), name, value))
            return std::nullopt;
        return static_cast<uint32_t>(value);
    }
    std::optional<std::wstring> ReadString(edge::EdgeSet set, const wchar_t* name) override {
        return registry_.GetString(Key(set), name);
    }
    void WriteDWORD(edge::EdgeSet set, const wchar_t* name, uint32_t value) override {
        registry_.SetDWORD(Key(set), name, value);
    }
    void WriteString(edge::EdgeSet set, const wchar_t* name, const std::wstring& text) override {
        registry_.SetString(Key(set), name, text.c_str());
    }

private:
    // Each set has its own registry key; a set other than Hybird goes to the Details key.
    static const wchar_t* Key(edge::EdgeSet set) {
        return set == edge::EdgeSet::Hybird ? regnames::kHybird : regnames::kDetails;
    }
    CRegistryMgr registry_;
};

namespace {

// Each char is widened to one wchar_t with no code page conversion, which is right only for ASCII.
void TraceLine(const char* line) {
    // The trace lines are plain ASCII; DebugLog takes them as its format text.
    std::wstring wide(line, line + std::char_traits<char>::length(line));
    DebugLog(wide.c_str());
}

RECT ToRect(const ClipRect& r) {
    return RECT{r.left, r.top, r.right, r.bottom};
}

}  // namespace

std::wstring CEdgeAutoClip::LibraryPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return std::wstring();
        // A truncated path returns the full buffer size, so only a smaller length proves that the
        // whole path arrived.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        // The buffer doubles from 260 through 520 and 1040 up to 33280; a path that does not fit
        // even there gives an empty result, and the constructor then loads no library.
        if (path.size() >= 32768)
            return std::wstring();
        path.resize(path.size() * 2);
    }
    const size_t slash = path.find_last_of(L'\\');
    if (slash == std::wstring::npos)
        return std::wstring();
    path.resize(slash + 1);
    return path + L"Cutout.dll";
}

CEdgeAutoClip::CEdgeAutoClip(ClipImages& images) : CAbstractClipMgr(images), store_(std::make_unique<RegistryStore>()) {
    edge::DoCutoutFn doCutout = nullptr;
    const std::wstring path = LibraryPath();
    if (!path.empty()) {
        // A full path: only that file is loaded; its own imports are looked up beside it.
        library_ = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        // A missing export leaves doCutout null while the library stays loaded; the destructor
        // still frees it.
        if (library_)
            doCutout = reinterpret_cast<edge::DoCutoutFn>(reinterpret_cast<void*>(GetProcAddress(library_, "DoCutout")));
    }
    core_ = std::make_unique<edge::EdgeClipCore>(*store_, edge::ProcessEdgeGlobals(), doCutout, &TraceLine);
}

CEdgeAutoClip::~CEdgeAutoClip() {
    // The core holds a function pointer into the library, so it must go before the library is
    // unloaded. The store is declared ahead of the core and outlives it too.
    core_.reset();
    if (library_)
        FreeLibrary(library_);
}

void CEdgeAutoClip::OnDrag(int x, int y) {
    try {
        ClipImages* images = &images_;
        // The core gets a callable instead of a view, so the work image's pixels are looked up
        // when the core asks for them.
        core_->OnDrag([images] { return images->work.View(); }, x, y);
    } catch (...) {
    }
}

void CEdgeAutoClip::OnButtonDown(int x, int y) {
    try {
        core_->OnButtonDown(x, y);
    } catch (...) {
    }
}

void CEdgeAutoClip::OnButtonUp(int x, int y) {
    try {
        core_->OnButtonUp(x, y);
    } catch (...) {
    }
}

RECT CEdgeAutoClip::GetClipRect() {
    return ToRect(core_->GetClipRect());
}

void CEdgeAutoClip::EditClipPictureByEdge(int x, int y, int brushType, int eventCode) {
    try {
        core_->EditClipPictureByEdge(x, y, brushType, eventCode);
    } catch (...) {
    }
}

void CEdgeAutoClip::Rollback() {
    try {
        core_->Rollback();
    } catch (...) {
    }
}

bool CEdgeAutoClip::IsClipReady() {
    return core_->IsClipReady();
}

bool CEdgeAutoClip::CanRollback() {
    return core_->CanRollback();
}

bool CEdgeAutoClip::HasChanged() {
    return core_->HasChanged();
}

void CEdgeAutoClip::SaveRect() {
    try {
        core_->SaveRect();
    } catch (...) {
    }
}

// Taking the rectangle starts a new round of tracking. ComposeEdge therefore takes it even before
// a full composition, so that changes already covered are not copied again.
ClipRect CEdgeAutoClip::TakeChangedRect() {
    return core_->TakeChangedRect();
}
