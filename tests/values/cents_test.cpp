#include "values/cents.h"

#include <gtest/gtest.h>

namespace {

using values::round_cents;

// round_cents moves an amount 0.49 of a cent or more above a whole cent up, anything else down.
TEST(RoundCents, Examples) {
    const struct {
        double x;
        double expected;
    } cases[] = {{1.234, 1.23},  {1.236, 1.24},   {2.675, 2.68},  {0.0049, 0.01}, {1.2349, 1.24},
                 {-1.234, -1.23}, {-1.236, -1.24}, {-0.005, 0},    {-0.006, -0.01}, {10, 10},
                 {-0.07, -0.07}, {-122.89, -122.89}, {0.0048, 0}, {1e9 + 0.25, 1e9 + 0.25}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(round_cents(c.x), c.expected) << c.x;
}

// The bias is the single-precision 0.0051, not the double one: 0.0048999999 + 0.0051f reaches a cent.
TEST(RoundCents, UsesSinglePrecisionBias) {
    EXPECT_EQ(round_cents(0.00489999990), 0.01);
    EXPECT_EQ(round_cents(0.0048999998), 0.0);
}

}  // namespace
