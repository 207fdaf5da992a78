// The settings flag "SP_SETTING" as the readers see it, with real named sections.
#include <gtest/gtest.h>

#include <windows.h>

#include <sddl.h>  // after windows.h

#include "common/SettingFlag.h"
#include "framework/UniqueHandle.h"

namespace {

// ConvertStringSecurityDescriptorToSecurityDescriptorW allocates its result on the local heap and
// leaves freeing it to the caller, so the handle must close with LocalFree.
struct LocalFreeTraits {
    using Type = PSECURITY_DESCRIPTOR;
    static Type Invalid() { return nullptr; }
    static void Close(Type p) { LocalFree(p); }
};

// Creates the named section with `sddl` as its security (none: the default) and `value` in it.
UniqueKernelHandle MakeSection(const wchar_t* sddl, DWORD value) {
    UniqueHandle<LocalFreeTraits> descriptor;
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), nullptr, FALSE};
    if (sddl) {
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, descriptor.put(), nullptr))
            return {};
        attributes.lpSecurityDescriptor = descriptor.get();
    }
    UniqueKernelHandle section(
        CreateFileMappingW(INVALID_HANDLE_VALUE, &attributes, PAGE_READWRITE, 0, sizeof(DWORD), settingflag::kName));
    if (!section)
        return {};
    UniqueHandle<MappedViewTraits> view(MapViewOfFile(section.get(), FILE_MAP_WRITE, 0, 0, sizeof(DWORD)));
    if (!view)
        return {};
    *static_cast<DWORD*>(view.get()) = value;
    // The view is unmapped on return, but the value stays in the section while a handle to it is
    // open. The caller must hold the result until the flag has been read.
    return section;
}

TEST(SettingFlag, AbsentOrZeroMeansNoDialogAnythingElseMeansOne) {
    // Everyone may do everything with the section except map it for reading (SECTION_MAP_READ).
    constexpr wchar_t kUnreadable[] = L"D:(D;;0x0004;;;WD)(A;;0x000F001F;;;WD)";
    const struct {
        const char* name;
        bool exists;
        const wchar_t* sddl;
        DWORD value;
        bool open;
    } cases[] = {
        {"absent", false, nullptr, 0, false},
        {"0", true, nullptr, 0, false},
        {"1", true, nullptr, 1, true},
        {"another value", true, nullptr, 0x100, true},
        {"exists but may not be read", true, kUnreadable, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared inside the loop so that the section is gone before the next case. If the name
        // still existed, CreateFileMappingW would return the old section and ignore the new
        // security.
        UniqueKernelHandle section;
        if (c.exists) {
            section = MakeSection(c.sddl, c.value);
            ASSERT_TRUE(section);
        }
        // Proves that the fixture really denies reading. The last error is cleared first, so
        // ERROR_ACCESS_DENIED can only come from this open.
        if (c.sddl) {
            SetLastError(0);
            UniqueKernelHandle reader(OpenFileMappingW(FILE_MAP_READ, FALSE, settingflag::kName));
            ASSERT_FALSE(reader) << "the fixture's DACL must keep readers out";
            ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        }
        EXPECT_EQ(settingflag::IsSettingDialogOpen(), c.open);
    }
}

// Mutexes and sections share one namespace, so the name is taken but opening it as a section
// fails. That failure must not count as the unreadable section of the table above, which means an
// open dialog.
TEST(SettingFlag, AnotherKindOfObjectUnderTheNameIsNoFlag) {
    UniqueKernelHandle mutex(CreateMutexW(nullptr, FALSE, settingflag::kName));
    ASSERT_TRUE(mutex);
    EXPECT_FALSE(settingflag::IsSettingDialogOpen());
}

}  // namespace
