// SPSetting.dll as the control-panel host meets it: loaded by its full path and called only
// through tables of function pointers laid out as the host's compiler lays them out (one slot per
// destructor, __thiscall members on 32-bit). A slot that moved calls the wrong operation and
// these cases fail. The test program carries strings and a template 101 of its own under the
// plug-in's ids: the plug-in must show its own.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PluginTestHost.h"
#include "TestSupport.h"
#include "plugin/PNLDialogBase.h"

namespace {

using namespace plugintest;
using Lines = std::vector<std::wstring>;

std::wstring Str(const wchar_t* text) {
    return text ? text : L"<null>";
}

using testsupport::WindowText;

class PluginContract : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(Library(), nullptr);
        plugin_ = GetPlugin();
        ASSERT_TRUE(plugin_);
        Heard().clear();
        testsupport::DeleteRegistryTree(kLaunchersKey);
    }
    void TearDown() override {
        if (plugin_)
            plugin_->Terminate(plugin_.self);
        testsupport::DeleteRegistryTree(kLaunchersKey);
    }

    // Initialize, then the one function with the recording callback.
    hosttable::Function Start() {
        plugin_->Initialize(plugin_.self);
        hosttable::Function function = FirstFunction(plugin_);
        if (function)
            function->SetHostCallback(function.self, RecordingCallback());
        return function;
    }

    hosttable::Plugin plugin_;
};

TEST_F(PluginContract, GetPluginHandsOutOneObjectWithoutSideEffects) {
    EXPECT_EQ(GetPlugin().self, plugin_.self);
    int count = -1;
    void** functions = reinterpret_cast<void**>(1);
    plugin_->GetFunctions(plugin_.self, &functions, &count);
    EXPECT_EQ(count, 0);  // nothing is made before Initialize
    EXPECT_EQ(GetPlugin().self, plugin_.self);
}

TEST_F(PluginContract, TheFunctionsSlotsAnswerAsThePenFunction) {
    hosttable::Function function = Start();
    ASSERT_TRUE(function);
    EXPECT_EQ(Str(function->GetId(function.self)), kPenId);
    EXPECT_EQ(function->GetPrimaryFlag(function.self), 1);
    EXPECT_EQ(function->GetSecondaryFlag(function.self), 1);
    EXPECT_EQ(function->HostQuery(function.self, 7, -3), 0);
    function->HostNotifyA(function.self);
    function->HostNotifyB(function.self);
    function->HostNotifyC(function.self, 42);
    // No pen digitizer exists here: the function is not offered.
    EXPECT_EQ(function->IsAvailable(function.self), 0);
    EXPECT_NE(function->GetSimpleView(function.self), nullptr);
    EXPECT_NE(function->GetDetailView(function.self), nullptr);
    EXPECT_NE(function->GetSimpleView(function.self), function->GetDetailView(function.self));
    EXPECT_EQ(Heard(), Lines{});  // none of that reports anything
}

TEST_F(PluginContract, TheSimpleViewsSlotsAnswerWithThePluginsOwnTexts) {
    hosttable::Function function = Start();
    ASSERT_TRUE(function);
    hosttable::SimpleView simple{function->GetSimpleView(function.self)};
    EXPECT_EQ(Str(simple->GetTitle(simple.self)), L"Pen buttons");
    EXPECT_EQ(Str(simple->GetDescription(simple.self)), L"Choose what a quick click of the stylus buttons starts.");
    EXPECT_EQ(simple->GetActionFlag(simple.self), 1);
    EXPECT_EQ(Str(simple->GetActionText(simple.self)), L"Details");
    EXPECT_EQ(simple->GetMetric(simple.self), 39);
    simple->ViewNotifyA(simple.self);
    simple->ViewNotifyB(simple.self);
    simple->ViewNotifyC(simple.self);
    EXPECT_EQ(simple->Create(simple.self), 0);
    // The slot after the destructor's: one slot further on, it would be the destructor itself.
    EXPECT_EQ(simple->CreateContent(simple.self), 0);
    // The strings stay where they are until Terminate.
    const wchar_t* title = simple->GetTitle(simple.self);
    simple->Create(simple.self);
    EXPECT_EQ(simple->GetTitle(simple.self), title);
    EXPECT_EQ(Str(title), L"Pen buttons");
}

TEST_F(PluginContract, TheActionSends0x464ToItsParentAndThenReportsDetails) {
    hosttable::Function function = Start();
    ASSERT_TRUE(function);
    hosttable::SimpleView simple{function->GetSimpleView(function.self)};

    simple->DoAction(simple.self);  // no parent window yet: nothing at all
    EXPECT_EQ(Heard(), Lines{});

    RecordingParent parent;
    simple->SetParentWindow(simple.self, parent.hwnd());
    simple->DoAction(simple.self);
    EXPECT_EQ(Heard(), (Lines{L"message 0x464 0 0", L"event Function SPSetting Details"}));

    // Without a callback the message still goes, and nothing is reported.
    Heard().clear();
    function->SetHostCallback(function.self, nullptr);
    simple->DoAction(simple.self);
    EXPECT_EQ(Heard(), (Lines{L"message 0x464 0 0"}));
}

TEST_F(PluginContract, TheDetailViewsSlotsMakeThePluginsOwnPageInsideTheParent) {
    hosttable::Function function = Start();
    ASSERT_TRUE(function);
    hosttable::DetailView detail{function->GetDetailView(function.self)};
    EXPECT_EQ(Str(detail->GetTitle(detail.self)), L"Pen buttons");
    EXPECT_EQ(Str(detail->GetDescription(detail.self)), L"Choose what a quick click of the stylus buttons starts.");
    EXPECT_EQ(detail->GetMetric(detail.self), 386);
    detail->ViewNotifyA(detail.self);
    detail->ViewNotifyB(detail.self);

    EXPECT_EQ(detail->Create(detail.self), nullptr);  // no parent window: no page

    RecordingParent parent;
    detail->SetParentWindow(detail.self, parent.hwnd());
    HWND page = detail->Create(detail.self);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(GetParent(page), parent.hwnd());
    EXPECT_TRUE(GetWindowLongW(page, GWL_STYLE) & WS_CHILD);
    HWND clip = GetDlgItem(page, 1200), paper = GetDlgItem(page, 1201);
    ASSERT_NE(clip, nullptr);  // the host's own template 101 has neither box
    ASSERT_NE(paper, nullptr);
    EXPECT_EQ(WindowText(clip), L"Click the barrel button to start Orvo Clip");
    EXPECT_EQ(WindowText(paper), L"Click the top button to start Orvo Paper");
    // The page font: the face from the plug-in's string 1205, 9 points.
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(clip, WM_GETFONT, 0, 0)), sizeof(font), &font);
    EXPECT_STREQ(font.lfFaceName, L"Segoe UI");
    EXPECT_EQ(font.lfHeight, -12);  // 9 points at 96 dpi
    EXPECT_EQ(font.lfWeight, FW_NORMAL);

    detail->Destroy(detail.self);
    EXPECT_FALSE(IsWindow(page));
    detail->Destroy(detail.self);  // twice is harmless

    // The slot after the destructor's makes the page too (what Create wraps).
    HWND again = detail->CreateContent(detail.self);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(GetDlgItem(again, 1200), nullptr);
    detail->Destroy(detail.self);
    EXPECT_FALSE(IsWindow(again));
    EXPECT_EQ(Heard(), Lines{});
}

TEST_F(PluginContract, InitializeAgainReplacesTheFunctionAndDestroysTheFirst) {
    hosttable::Function first = Start();
    ASSERT_TRUE(first);
    RecordingParent parent;
    hosttable::DetailView detail{first->GetDetailView(first.self)};
    detail->SetParentWindow(detail.self, parent.hwnd());
    HWND page = detail->Create(detail.self);
    ASSERT_NE(page, nullptr);

    plugin_->Initialize(plugin_.self);
    void** functions = nullptr;
    int count = 0;
    plugin_->GetFunctions(plugin_.self, &functions, &count);
    ASSERT_EQ(count, 1);
    EXPECT_FALSE(IsWindow(page));  // went with the first function
    hosttable::Function second{functions[0]};
    EXPECT_EQ(Str(second->GetId(second.self)), kPenId);
    // The new function starts without the host's callback and parent windows.
    hosttable::SimpleView simple{second->GetSimpleView(second.self)};
    simple->DoAction(simple.self);
    EXPECT_EQ(Heard(), Lines{});
}

TEST_F(PluginContract, TerminateEmptiesTheListAndClosesTheOpenPage) {
    hosttable::Function function = Start();
    ASSERT_TRUE(function);
    RecordingParent parent;
    hosttable::DetailView detail{function->GetDetailView(function.self)};
    detail->SetParentWindow(detail.self, parent.hwnd());
    HWND page = detail->Create(detail.self);
    ASSERT_NE(page, nullptr);

    plugin_->Terminate(plugin_.self);
    EXPECT_FALSE(IsWindow(page));
    void** functions = reinterpret_cast<void**>(1);
    int count = -1;
    plugin_->GetFunctions(plugin_.self, &functions, &count);
    EXPECT_EQ(count, 0);
    plugin_->Terminate(plugin_.self);  // twice is harmless
    plugin_->GetFunctions(plugin_.self, &functions, &count);
    EXPECT_EQ(count, 0);
}

TEST_F(PluginContract, GetFunctionsWithANullArgumentWritesNothing) {
    Start();
    void** const unset = reinterpret_cast<void**>(0x1234);
    void** functions = unset;
    int count = -7;
    plugin_->GetFunctions(plugin_.self, nullptr, &count);
    EXPECT_EQ(count, -7);
    plugin_->GetFunctions(plugin_.self, &functions, nullptr);
    EXPECT_EQ(functions, unset);
    plugin_->GetFunctions(plugin_.self, nullptr, nullptr);
}

// The registry rule: "On" in any letter case is on; everything else, and every failure, is off.
// Each value is tried on each box, with the other box's value the opposite, so that the boxes
// cannot both pass by showing the same thing.
TEST_F(PluginContract, ThePageReadsOnInAnyCaseAndEverythingElseAsOff) {
    using namespace std::string_literals;
    struct Case {
        const wchar_t* name;
        std::wstring data;  // REG_SZ data as UTF-16 units; a terminator only where written here
        bool missingValue;
        bool checked;
    } cases[] = {
        {L"launcher's ON", L"ON\0"s, false, true},
        {L"ours", L"On\0"s, false, true},
        {L"lower", L"on\0"s, false, true},
        {L"odd case", L"oN\0"s, false, true},
        {L"no terminator stored", L"On"s, false, true},
        {L"text after a NUL", L"On\0junk\0"s, false, true},
        {L"trailing blank", L"On \0"s, false, false},
        {L"leading blank", L" On\0"s, false, false},
        {L"longer word", L"Onn\0"s, false, false},
        {L"Off", L"Off\0"s, false, false},
        {L"OFF", L"OFF\0"s, false, false},
        {L"empty", L"\0"s, false, false},
        {L"no data", L""s, false, false},
        {L"1", L"1\0"s, false, false},
        {L"missing value", L""s, true, false},
    };
    RecordingParent parent;
    const auto showPage = [&](HWND& page) {
        hosttable::Function function = Start();
        ASSERT_TRUE(function);
        hosttable::DetailView detail{function->GetDetailView(function.self)};
        detail->SetParentWindow(detail.self, parent.hwnd());
        page = detail->Create(detail.self);
        ASSERT_NE(page, nullptr);
    };
    for (const Case& c : cases) {
        for (const wchar_t* value : {kClipValue, kPaperValue}) {
            const bool clip = value == kClipValue;
            SCOPED_TRACE(testing::Message()
                         << std::string(c.name, c.name + wcslen(c.name)) << (clip ? " clip" : " paper"));
            testsupport::DeleteRegistryTree(kLaunchersKey);
            SetValue(clip ? kPaperValue : kClipValue, c.checked ? L"Off" : L"On");
            if (!c.missingValue)
                SetRawValue(value, REG_SZ, c.data.data(), static_cast<DWORD>(c.data.size() * sizeof(wchar_t)));
            HWND page = nullptr;
            showPage(page);
            if (!page)
                continue;
            EXPECT_EQ(IsDlgButtonChecked(page, clip ? 1200 : 1201) == BST_CHECKED, c.checked);
            EXPECT_EQ(IsDlgButtonChecked(page, clip ? 1201 : 1200) == BST_CHECKED, !c.checked);
            plugin_->Terminate(plugin_.self);
        }
    }
    // A missing key: both off, and reading creates nothing.
    testsupport::DeleteRegistryTree(kLaunchersKey);
    HWND page = nullptr;
    showPage(page);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(IsDlgButtonChecked(page, 1200), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(page, 1201), BST_UNCHECKED);
    HKEY key = nullptr;
    EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key), ERROR_SUCCESS);
}

}  // namespace

namespace {

// A page of the plug-in's dialog base on the test program's own template 101, which has no tab
// stop: whenever it gets the focus it hands it straight back to the host.
class PageWithoutTabStops : public CPNLDetailWndBase {
public:
    PageWithoutTabStops() : CPNLDetailWndBase(101) {}

protected:
    BOOL OnInitDialog() override {
        ScanTabStops();
        return TRUE;
    }
};

TEST(PluginDialogBase, APageWithoutTabStopsHandsTheFocusOnAtOnce) {
    plugintest::Heard().clear();
    plugintest::RecordingParent parent;
    PageWithoutTabStops page;
    ASSERT_TRUE(page.Create(parent.hwnd()));
    EXPECT_EQ(page.FirstTabStop(), nullptr);
    EXPECT_EQ(page.LastTabStop(), nullptr);
    testsupport::Pause(100);
    plugintest::Heard().clear();
    SetFocus(page.hwnd());
    EXPECT_TRUE(testsupport::WaitFor([] { return !plugintest::Heard().empty(); }, 2000));
    EXPECT_EQ(plugintest::Heard(), std::vector<std::wstring>{L"message 0x468 0 0"});
}

}  // namespace
