// Loads the real Cutout.dll the way the Edge clip does (LoadLibrary + GetProcAddress by name) and
// runs whole calls through it.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "cutout.h"
#include "cutout_fixtures.h"

namespace {

using DoCutoutFn = int32_t(__cdecl*)(CutoutImage*, CutoutImage*, const CutoutParams*);

// The test program is in <build>/tests, the library in <build>/bin.
std::wstring LibraryPath() {
    wchar_t exe[MAX_PATH];
    // A null module means the running program. The returned length excludes the terminator, so it
    // serves directly as the string length.
    const DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring path(exe, n);
    // The first cut removes the program name with its separator, the second removes the directory
    // but keeps the separator: C:\b\tests\t.exe becomes C:\b\tests, then C:\b\.
    path.resize(path.find_last_of(L"\\/"));
    path.resize(path.find_last_of(L"\\/") + 1);
    return path + L"bin\\Cutout.dll";
}

// Each test gets its own fixture object, so the library is loaded before and released after every
// test.
class CutoutDll : public ::testing::Test {
protected:
    void SetUp() override {
        module_ = LoadLibraryW(LibraryPath().c_str());
        ASSERT_NE(module_, nullptr) << "error " << GetLastError();
        // Nothing checks this cast: the calling convention and parameters of DoCutoutFn must match
        // the export.
        doCutout_ = reinterpret_cast<DoCutoutFn>(reinterpret_cast<void*>(GetProcAddress(module_, "DoCutout")));
        ASSERT_NE(doCutout_, nullptr);
    }
    void TearDown() override {
        // TearDown also runs when SetUp stopped at a failed load, with the handle still null.
        if (module_ != nullptr) {
            FreeLibrary(module_);
        }
    }
    HMODULE module_ = nullptr;
    DoCutoutFn doCutout_ = nullptr;
};

TEST_F(CutoutDll, WholeCallMatchesTheLinkedLibrary) {
    for (int32_t mode : {1, 2}) {
        SCOPED_TRACE(mode);
        cutout_test::Buffers viaDll =
            cutout_test::MakeDisc(200, 150, cutout_test::Disc{100, 75, 50}, 8, mode == 2 ? 255 : 0);
        // The copy must be taken before the call, which writes into the buffers of viaDll.
        cutout_test::Buffers linked = viaDll;
        const CutoutParams params = cutout_test::EdgeClipParams(mode, 3);
        CutoutImage label{200, 150, 200 * 150 * 4, 1, viaDll.labels.data()};
        CutoutImage result{200, 150, 200 * 150 * 4, 1, viaDll.result.data()};
        EXPECT_EQ(doCutout_(&label, &result, &params), 0);
        linked.Run(params);
        EXPECT_EQ(viaDll.labels, linked.labels);
        EXPECT_EQ(viaDll.result, linked.result);
        // The band was decided: the disc's centre column crosses the edge at y = 25.
        EXPECT_EQ(viaDll.Result(100, 20)[3], 0);
        // Both rows lie 5 pixels from the edge, inside the band of 8. Mode 1 therefore has to
        // raise row 30 from 0, and mode 2 has to lower row 20 from 255.
        EXPECT_EQ(viaDll.Result(100, 30)[3], 255);
    }
}

// A completed call returns 0 as well, so the value does not tell rejection from success.
TEST_F(CutoutDll, BadArgumentsReturnZero) {
    cutout_test::Buffers b(4, 4);
    const CutoutParams params = cutout_test::EdgeClipParams(1, 3);
    CutoutImage label{4, 4, 64, 1, b.labels.data()};
    EXPECT_EQ(doCutout_(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(doCutout_(&label, nullptr, &params), 0);
    CutoutParams bad = params;
    bad.maxWorkSize = -1;
    CutoutImage result{4, 4, 64, 1, b.result.data()};
    EXPECT_EQ(doCutout_(&label, &result, &bad), 0);
}

}  // namespace
