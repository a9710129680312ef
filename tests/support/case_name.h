// The name of a case of a parameterised test: the `name` its table gives it. An object, so that
// it can be named as the name generator of any table.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace support {

struct CaseNameOf {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return std::string(info.param.name);
    }
};
inline constexpr CaseNameOf CaseName;

}  // namespace support
