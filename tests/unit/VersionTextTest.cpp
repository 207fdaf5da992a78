#include <gtest/gtest.h>

#include <string>

#include "../support/CaseNames.h"
#include "snipora/logic/VersionText.h"

namespace {

struct LineCase {
    std::string data;
    std::string expected;
};

class FirstVersionLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(FirstVersionLineTest, TakesTheFirstLineUpTo99Characters) {
    const LineCase& c = GetParam();
    EXPECT_EQ(FirstVersionLine(c.data.data(), c.data.size()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, FirstVersionLineTest,
    testing::Values(LineCase{"1.2.3\r\n[InstallationInfo]\r\n", "1.2.3"}, LineCase{"1.2.3\nrest", "1.2.3"},
                    LineCase{"4.5.6", "4.5.6"},                         // no line end at all
                    LineCase{"", ""}, LineCase{"\r\n2.0", ""},          // empty first line
                    LineCase{std::string(150, 'x'), std::string(99, 'x')},  // cut, no line end
                    LineCase{std::string(99, 'y') + "\n", std::string(99, 'y')},
                    LineCase{std::string(98, 'z') + "\r\n", std::string(98, 'z')},
                    LineCase{std::string("1.0\0junk\n", 9), std::string("1.0\0junk", 8)}),
    testsupport::CaseNumber());

TEST(FirstVersionLine, ReadsNoByteBeyondTheGivenSize) {
    // The byte after the size would end the line later if it were read.
    const char data[] = {'7', '.', '1', 'X', '\n'};
    EXPECT_EQ(FirstVersionLine(data, 3), "7.1");
    EXPECT_EQ(FirstVersionLine(nullptr, 10), "");
}

}  // namespace
