#pragma once
// The failure a step ends in, as (error number, error location); (0, 0) when
// the step ends without one.
#include <functional>
#include <utility>

#include "platform/failure.h"

namespace test_support {

inline std::pair<int, int> failure_of(const std::function<void()>& step) {
    try {
        step();
    } catch (const platform::Failure& failure) {
        return {failure.error_number, failure.error_location};
    }
    return {0, 0};
}

}  // namespace test_support
