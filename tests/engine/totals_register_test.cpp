#include "engine/totals_register.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/failure.h"

namespace {

using engine::TotalsRegister;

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
