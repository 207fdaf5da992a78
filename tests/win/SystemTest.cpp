/*
 * Compares the session, privilege and rounding helpers with what Windows itself reports for the
 * running test process. The expected values come from the platform's MulDiv, from the test
 * program's own name and from a token the test builds, so the results depend on an elevated run in
 * the console session.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "base/LayoutRect.h"
#include "common/SessionHelpers.h"
#include "framework/UniqueHandle.h"

namespace {

TEST(System, RoundingMatchesThePlatformMulDiv) {
    for (int value : {-301, -15, -1, 0, 1, 7, 15, 33, 255, 1366, 100000}) {
        for (int dpi : {96, 120, 144, 192, 97}) {
            // 1 at 144 dpi gives 1.5 and -1 gives -1.5, so halves of both signs must round as
            // MulDiv rounds them.
            EXPECT_EQ(layout::MulDivRound(value, dpi, 96), MulDiv(value, dpi, 96)) << value << " at " << dpi;
        }
    }
    EXPECT_EQ(layout::MulDivRound(7, 3, -2), MulDiv(7, 3, -2));
    // MulDiv answers -1 for a zero divisor instead of trapping.
    EXPECT_EQ(layout::MulDivRound(7, 3, 0), MulDiv(7, 3, 0));
}

TEST(System, ProcessSearchMatchesSubstringsInTheConsoleSession) {
    // This test program's own name is "win_common_tests.exe".
    EXPECT_TRUE(IsProcessInConsoleSession(L"common_TESTS"));
    EXPECT_TRUE(IsProcessInConsoleSession(L"win_common_tests.exe"));
    EXPECT_FALSE(IsProcessInConsoleSession(L"no-such-program-3f9a"));
    EXPECT_TRUE(IsActiveConsoleSession());
}

TEST(System, AdministratorChecksSeparateElevationFromMembership) {
    // Every process here runs as an elevated administrator.
    EXPECT_TRUE(IsElevatedAdministrator());
    EXPECT_TRUE(IsAdministratorsMember());

    // The same user unelevated: impersonate the token with Administrators turned deny-only.
    UniqueKernelHandle process;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, process.put()));
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID admins = nullptr;
    ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0,
                                         0, &admins));
    SID_AND_ATTRIBUTES disable{admins, 0};
    UniqueKernelHandle restricted;
    const BOOL made = CreateRestrictedToken(process.get(), 0, 1, &disable, 0, nullptr, 0, nullptr, restricted.put());
    // CreateRestrictedToken is done with the SID here, and freeing it before the check covers the
    // skipped run too.
    FreeSid(admins);
    if (!made)
        GTEST_SKIP() << "restricted tokens are not available";
    ASSERT_TRUE(ImpersonateLoggedOnUser(restricted.get()));
    // Kept in a variable so that nothing can leave the test before RevertToSelf.
    const bool elevated = IsElevatedAdministrator();
    RevertToSelf();
    EXPECT_FALSE(elevated);
    EXPECT_TRUE(IsAdministratorsMember());  // membership reads the process token
}

}  // namespace
