#include "engine/totals_register.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/failure.h"

namespace {

using engine::round_cents;
using engine::TotalsRegister;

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

// Totals are rounded after every update; the source of a transfer is only read.
TEST(TotalsRegister, UpdatesRoundTheTarget) {
    TotalsRegister totals;
    totals.add_to_total(1, 0.0049);
    EXPECT_EQ(totals.total_value(1), 0.01);
    totals.add_to_total(2, 0.0048);
    EXPECT_EQ(totals.total_value(2), 0.0);
    totals.subtract_from_total(3, 0.005);
    EXPECT_EQ(totals.total_value(3), 0.0);
    totals.add_to_total(4, 12.5);
    totals.add_to_total(4, totals.total_value(4));  // ATL 4,4 doubles
    EXPECT_EQ(totals.total_value(4), 25.0);
    totals.subtract_from_total(4, totals.total_value(4));  // STL 4,4 leaves 0
    EXPECT_EQ(totals.total_value(4), 0.0);
}

// Total numbers round to the nearest index, a half away from zero; above 1000 is out of range.
TEST(TotalsRegister, IndexRounding) {
    TotalsRegister totals;
    totals.add_to_total(1000.4, 5);
    EXPECT_EQ(totals.at(1000), 5.0);
    totals.add_to_total(2.5, 1);
    EXPECT_EQ(totals.at(3), 1.0);
    for (double bad : {1000.6, 1e300, -0.6}) {
        try {
            totals.add_to_total(bad, 1);
            ADD_FAILURE() << bad;
        } catch (const platform::Failure& f) {
            EXPECT_EQ(f.error_number, platform::error::subscript_out_of_range);
        }
    }
    EXPECT_THROW(totals.total_value(std::nan("")), platform::Failure);
    EXPECT_EQ(totals.at(1000), 5.0);  // nothing changed by a failed update
}

}  // namespace
