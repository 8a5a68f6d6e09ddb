// Numbers as text: the scratch file's 10-character number_text, the
// screen's format_number, and parse_number that reads them back.
#include "values/number_text.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>

#include "platform/failure.h"

namespace {

using values::parse_number;
using values::format_number;
using values::number_text;

int overflow_location(double x, int location) {
    try {
        number_text(x, location);
    } catch (const platform::Failure& failure) {
        EXPECT_EQ(failure.error_number, platform::error::overflow) << x;
        return failure.error_location;
    }
    return 0;
}

// The sign position, then the magnitude: whole values as digits, fractions with
// a point and no "0" before it, the exponent form only when nothing plain fits.
TEST(NumberText, WritesSignPositionAndShortestPlainText) {
    const struct {
        double value;
        const char* expected;
    } cases[] = {
        {0, " 0"},           {-0.0, " 0"},          {7, " 7"},
        {-3, "-3"},          {12.5, " 12.5"},       {0.5, " .5"},
        {-0.25, "-.25"},     {125.5, " 125.5"},     {1234.56, " 1234.56"},
        {0.01, " .01"},      {-0.01, "-.01"},       {0.005, " .005"},
        {0.125, " .125"},    {100, " 100"},         {999999.99, " 999999.99"},
        {-999999.99, "-999999.99"}, {1234567.5, " 1234567.5"}, {-1234567.5, "-1234567.5"},
        {123456789, " 123456789"}, {-123456789, "-123456789"}, {0.0000001, " .0000001"},
        {0.12345678, " .12345678"}, {1.2345678, " 1.2345678"},
        // Exponent form: very large whole values and very small residues.
        {1e9, " 1E9"},       {-1e9, "-1E9"},        {1230000000000.0, " 1.23E12"},
        {1.5e-8, " 1.5E-8"}, {-1e-20, "-1E-20"},    {2.5e-300, " 2.5E-300"},
        // No exact text fits, so the value is written with as many decimals as
        // fit, digits below the cent included; rounding never leaves "-0".
        {0.1 + 0.2, " .3"},  {12345.670000000002, " 12345.67"}, {999999.125, " 999999.13"},
        {0.008 + 0.001, " .009"}, {-(0.008 + 0.001), "-.009"}, {12345.678901, " 12345.679"},
        {0.123456789, " .12345679"}, {-1.0000000049, "-1"},
        {1.2345678901234e-12, " 0"}, {-1.2345678901234e-12, " 0"}, {0.1 + 0.2 - 0.3, " 0"},
        // Beyond a million only the cents fit.
        {10000000000.000002, " 1E10"},
        // A positive value that only ten characters hold gives up its sign position.
        {1234567.89, "1234567.89"}, {1000000.01, "1000000.01"}, {9999999999.0, "9999999999"},
        {1234567890, "1234567890"}, {12345678.9, "12345678.9"}, {1234567.891, "1234567.89"},
        {9999999.995, "9999999.99"},
    };
    for (const auto& c : cases) EXPECT_EQ(number_text(c.value), c.expected) << c.value;
}

// No 10-character text holds these to the cent, so they fail (overflow) at the
// caller's step instead of being cut.
TEST(NumberText, OverflowsInsteadOfCutting) {
    for (double x : {-1234567.89, -1000000.01, 10000000.01, 12345678901.0, -9999999999.0, -1234567890.0, 1e9 + 0.5,
                     1.23456789012e15, 99999999.99,
                     std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(overflow_location(x, 214), 214) << x;
    EXPECT_EQ(overflow_location(-1234567.89, values::number_text_location), values::number_text_location);
}

// Every whole number of cents within the 10 characters reads back exactly.
TEST(NumberText, CentValuesReadBackExactly) {
    std::mt19937_64 random(11);
    std::uniform_int_distribution<std::int64_t> cents(-99999999, 99999999);
    for (int i = 0; i < 200000; ++i) {
        const double value = static_cast<double>(cents(random)) / 100;
        const std::string text = number_text(value);
        ASSERT_LE(text.size(), 10u) << value;
        ASSERT_EQ(parse_number(text), value) << text;
    }
    for (std::int64_t c : {std::int64_t{99999999}, std::int64_t{-99999999}, std::int64_t{1}, std::int64_t{-1},
                           std::int64_t{10}, std::int64_t{99999990}}) {
        const double value = static_cast<double>(c) / 100;
        EXPECT_EQ(parse_number(number_text(value)), value) << c;
    }
}

// Any double whatever: the text has at most 10 characters, starts with its
// sign position, has no trailing space, and reads back exactly when the
// shortest exact text fits, else to the cent; or it fails with overflow.
TEST(NumberText, AnyValueReadsBackExactlyOrToTheCent) {
    std::mt19937_64 random(42);
    int exact = 0, to_cent = 0, overflowed = 0;
    for (int i = 0; i < 200000; ++i) {
        double value;
        switch (i % 3) {
        case 0: {  // any bit pattern
            const std::uint64_t bits = random();
            std::memcpy(&value, &bits, sizeof value);
            break;
        }
        case 1:  // sums of cents, as the balance computation makes them
            value = static_cast<double>(static_cast<std::int64_t>(random() % 20000000) - 10000000) / 100 +
                    static_cast<double>(random() % 100000) / 100;
            break;
        default:  // a spread of magnitudes
            value = std::ldexp(static_cast<double>(random() % 1000000) - 500000, static_cast<int>(random() % 80) - 60);
        }
        std::string text;
        try {
            text = number_text(value);
        } catch (const platform::Failure&) {
            ++overflowed;
            ASSERT_TRUE(!std::isfinite(value) || std::fabs(value) >= 1e6) << value;
            continue;
        }
        ASSERT_LE(text.size(), 10u) << value;
        // The sign position, except for a positive value that needs all ten characters.
        ASSERT_TRUE(text[0] == ' ' || text[0] == '-' || (text.size() == 10 && value > 0)) << text;
        ASSERT_NE(text.back(), ' ') << value;
        ASSERT_EQ(text[0] == '-', value < 0 && text != " 0") << text;
        const double back = parse_number(text);
        if (back == value) {
            ++exact;
        } else {
            ++to_cent;
            ASSERT_LE(std::fabs(back - value), 0.005 + std::fabs(value) * 1e-15) << value << " as " << text;
        }
    }
    EXPECT_GT(exact, 0);
    EXPECT_GT(to_cent, 0);
    EXPECT_GT(overflowed, 0);
}

// On the screen a number is its sign position, its digits and one trailing
// space, however long; it never fails.
TEST(FormatNumber, SignPositionDigitsAndOneSpace) {
    const struct {
        double value;
        const char* expected;
    } cases[] = {
        {0, " 0 "},          {7, " 7 "},           {-3, "-3 "},         {1000, " 1000 "},
        {12345678901.0, " 12345678901 "}, {1e20, " 100000000000000000000 "}, {-1234567.89, "-1234567.89 "},
        {0.5, " .5 "},       {0.1 + 0.2, " .30000000000000004 "}, {1.5e-30, " 1.5E-30 "},
        {std::numeric_limits<double>::infinity(), " INF "}, {-std::numeric_limits<double>::infinity(), "-INF "},
        {std::numeric_limits<double>::quiet_NaN(), " NAN "},
    };
    for (const auto& c : cases) EXPECT_EQ(format_number(c.value), c.expected) << c.value;
    std::string out = "x";
    values::append_format_number(out, 42);
    EXPECT_EQ(out, "x 42 ");
}

// parse_number: leading spaces, a sign, digits with one point, an exponent as
// number_text writes it; it stops at what cannot continue; no digits is 0.
TEST(ParseNumber, ReadsTheNumericFields) {
    const struct {
        const char* text;
        double expected;
    } cases[] = {
        {"   125.50", 125.5}, {"-40", -40},         {"12AB", 12},         {"", 0},
        {"          ", 0},    {"00000", 0},         {"    7", 7},         {"+3", 3},
        {"  -.5", -0.5},      {".25", 0.25},        {"5.", 5},            {"1.2.3", 1.2},
        {"- 5", 0},           {"-", 0},             {".", 0},             {"12 34", 12},
        {" 999999.99", 999999.99}, {"-999999.99", -999999.99}, {"0.1", 0.1}, {"1234567.5", 1234567.5},
        {"1.5E-8", 1.5e-8},   {"2E15", 2e15},       {"1.25E11", 1.25e11}, {"3e2", 300},
        {"1E+3", 1000},       {"12E", 12},          {"12E-", 12},         {"4EX", 4},
        {"1e400", std::numeric_limits<double>::infinity()}, {"-1e400", -std::numeric_limits<double>::infinity()},
        {"1e-400", 0},        {"12345678901234567890123", 12345678901234567890123.0},
        {"0.30000000000000004", 0.30000000000000004}, {"9007199254740993", 9007199254740993.0},
        {"\t5", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_number(c.text), c.expected) << '"' << c.text << '"';
}

}  // namespace
