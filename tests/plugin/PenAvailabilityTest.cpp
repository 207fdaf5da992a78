// Whether the pen function is offered: the maker's pen digitizer among the raw-input devices,
// then both store apps, asked of the recording package manager (tests/fakes) in the host's COM
// apartment, without regard to letter case, stopping at the first failure.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeServers.h"
#include "PluginTestHost.h"
#include "common/PackageManagerAbi.h"
#include "framework/ComHelpers.h"
#include "plugin/PenAvailability.h"

namespace {

using namespace penavailability;
using Calls = std::vector<std::wstring>;

TEST(PenDigitizer, OnlyAHidDeviceOfTheMakersVendorWithThePenUsage) {
    const RawDevice pen{RIM_TYPEHID, 0x1B96, 0x02};
    struct Case {
        std::vector<RawDevice> devices;
        bool found;
    } cases[] = {
        {{}, false},
        {{pen}, true},
        {{{RIM_TYPEMOUSE, 0, 0}, {RIM_TYPEKEYBOARD, 0, 0}, pen}, true},
        {{{RIM_TYPEHID, 0x1B96, 0x04}}, false},  // the maker's touch screen
        {{{RIM_TYPEHID, 0x056A, 0x02}}, false},  // another maker's pen
        {{{RIM_TYPEMOUSE, 0x1B96, 0x02}}, false},
        {{{RIM_TYPEHID, 0x1B96, 0x01}, {RIM_TYPEHID, 0x1B97, 0x02}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.devices.size() << " devices");
        EXPECT_EQ(HasPenDigitizer(c.devices), c.found);
    }
}

TEST(PenDigitizer, NoneIsPresentHere) {
    EXPECT_FALSE(HasPenDigitizer(ListRawDevices()));
}

class PenFunctionOffer : public testing::Test {
protected:
    fakes::FakeSession fakes_;
    fakes::RuntimeClassRegistration manager_{winrtabi::kPackageManagerClass, fakes::PackageManagerDll()};
    ComApartment host_{COINIT_APARTMENTTHREADED};  // the host's apartment; the plug-in makes none
};

TEST_F(PenFunctionOffer, NeedsTheDigitizerAndBothAppsInAnyLetterCase) {
    const std::wstring clip = L"5C2E71F0.OrvoClip_0h4tqz8wk1rmv", paper = L"5C2E71F0.OrvoPaper_0h4tqz8wk1rmv";
    struct Case {
        bool digitizer;
        std::wstring packages;
        bool offered;
        int queries;  // package lists asked for: the test stops at the first failure
    } cases[] = {
        {true, clip + L";" + paper, true, 2},
        {true, L"5c2e71f0.orvoclip_0H4TQZ8WK1RMV;5C2E71F0.ORVOPAPER_0h4tqz8wk1rmv", true, 2},
        {true, L"Other.App_1;" + paper + L";!noid;" + clip, true, 2},
        {true, clip, false, 2},   // Orvo Paper missing: not offered at all
        {true, paper, false, 1},  // Orvo Clip missing: Orvo Paper is not even asked about
        {true, L"", false, 1},
        {true, clip + L"x;" + paper, false, 1},
        {false, clip + L";" + paper, false, 0},  // no pen: no package query
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.digitizer << " " << std::string(c.packages.begin(), c.packages.end()));
        fakes_.SetPackages(c.packages);
        fakes_.ClearCalls();
        EXPECT_EQ(IsPenFunctionOffered(c.digitizer), c.offered);
        const Calls queries = fakes_.Calls(L"PackageManager.FindPackagesByUserSecurityId");
        EXPECT_EQ(static_cast<int>(queries.size()), c.queries);
        // The query runs in the caller's apartment.
        for (const std::wstring& call : fakes_.Calls(L"PackageManager.GetFactory"))
            EXPECT_EQ(call, L"PackageManager.GetFactory|Windows.Management.Deployment.PackageManager|STA");
    }
}

TEST_F(PenFunctionOffer, IsAvailableHereSaysNoWithoutAskingForPackages) {
    // Both apps "installed", but this machine has no pen digitizer.
    fakes_.SetPackages(L"5C2E71F0.OrvoClip_0h4tqz8wk1rmv;5C2E71F0.OrvoPaper_0h4tqz8wk1rmv");
    hosttable::Plugin plugin = plugintest::GetPlugin();
    ASSERT_TRUE(plugin);
    plugin->Initialize(plugin.self);
    hosttable::Function function = plugintest::FirstFunction(plugin);
    ASSERT_TRUE(function);
    EXPECT_EQ(function->IsAvailable(function.self), 0);
    EXPECT_EQ(fakes_.Calls(), Calls{});
    plugin->Terminate(plugin.self);
}

}  // namespace
