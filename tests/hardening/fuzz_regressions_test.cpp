// Inputs the fuzz targets raised, kept as cases: each shows where such an
// input lands.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/ledger_files.h"
#include "values/print_using.h"
#include "platform/failure.h"
#include "values/number_text.h"
#include "tests/hardening/fault_support.h"
#include "tests/support/temp_dir.h"

namespace {

// A value on a half cent is stored at one of its two neighbouring cents: it
// reads back within half a cent, give or take the rounding of the
// multiplication by 100 (606000.005 comes back 0.0050000000047 away).
TEST(FuzzRegressions, HalfCentValuesReadBackToTheCent) {
    for (const char* text : {"606000.005", "-606000.005", "999999.995", "12345.675", "0.005"}) {
        const double value = values::parse_number(text);
        const std::string stored = values::number_text(value);
        EXPECT_LE(stored.size(), 10u) << text;
        EXPECT_LE(std::fabs(values::parse_number(stored) - value), 0.005 + 1e-15 * std::fabs(value))
            << text << " stored as '" << stored << "'";
    }
}

// PRINT USING refuses what BASIC refuses, as a failure, not as a crash or an
// empty text: no numeric field, more than 24 positions, a value that is no number.
TEST(FuzzRegressions, FormatsAndValuesBasicRefusesAreFailures) {
    const struct {
        const char* format;
        double value;
        int error_number;
    } cases[] = {
        {"\x93", 1, platform::error::illegal_function_call},
        {"#########################", 1, platform::error::illegal_function_call},
        {"##.##", std::numeric_limits<double>::quiet_NaN(), platform::error::overflow},
        {"##.##", -std::numeric_limits<double>::infinity(), platform::error::overflow},
    };
    for (const auto& c : cases) {
        try {
            const std::string text = values::format_using(c.format, c.value);
            ADD_FAILURE() << c.format << " gave '" << text << "'";
        } catch (const platform::Failure& failure) {
            EXPECT_EQ(failure.error_number, c.error_number) << c.format;
        }
    }
}

// A field too wide for BASIC passes the report's "#" test, so it is not a
// command error: it is a run-time failure at the print, after what was printed
// before it, with no form feed.
TEST(FuzzRegressions, AFieldTooWideForBasicEndsTheReportAsARunTimeFailure) {
    test_support::TempDir dir;
    dir.copy_sample("11-11.ACC");
    dir.copy_sample("11-11.TRN");
    dir.write("WIDE.REP", "PTX,BEFORE\r\nPTL,1,#########################\r\n");
    const hardening::RunResult r = hardening::run_program(
        {"run", "--ledger", "11-11", "--report", "WIDE", "--printer", (dir.path() / "WIDE.PRN").string()});
    EXPECT_EQ(r.exit_status, 4) << hardening::describe(r);
    EXPECT_NE(r.err.find(platform::error_name(platform::error::illegal_function_call)), std::string::npos) << r.err;
    EXPECT_EQ(dir.read("WIDE.PRN"), "BEFORE");
    EXPECT_TRUE(dir.exists("LEDGTEMP.DAT"));
}

}  // namespace
