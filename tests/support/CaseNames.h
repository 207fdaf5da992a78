// Names for the cases of a parameterised test. GoogleTest's default name for a struct case is a
// dump of its bytes, padding included: the padding differs between the run that lists the tests
// and the run that executes one, so the case is not found. Cases are named by their position.
#pragma once

#include <string>

#include <gtest/gtest.h>

namespace testsupport {

struct CaseNumber {
    template <typename Param>
    std::string operator()(const testing::TestParamInfo<Param>& info) const {
        return "Case" + std::to_string(info.index);
    }
};

}  // namespace testsupport
