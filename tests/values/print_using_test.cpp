#include "values/print_using.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "platform/failure.h"

namespace {

using values::format_using;

// The table print_using_cases.tsv holds what GW-BASIC prints for PRINT USING of
// one double-precision value (DEFDBL A-Z), made by tools/pcbasic_using_table.py
// from the pcbasic emulator. Rows the emulator gets wrong are overridden in
// that script, each with its reason.
struct TableRow {
    int line = 0;
    std::string format;
    std::string value_text;
    std::string expected;  // the printed text, or "error N"
};

std::vector<TableRow> read_table() {
    std::ifstream in(std::string(QUORVEL_SOURCE_DIR) + "/tests/values/print_using_cases.tsv", std::ios::binary);
    std::vector<TableRow> rows;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty() || line.starts_with(";;")) continue;  // a comment
        std::size_t tab1 = line.find('\t');
        std::size_t tab2 = line.find('\t', tab1 + 1);
        TableRow row;
        row.line = number;
        row.format = line.substr(0, tab1);
        row.value_text = line.substr(tab1 + 1, tab2 - tab1 - 1);
        row.expected = line.substr(tab2 + 1);
        if (row.expected.starts_with("[")) row.expected = row.expected.substr(1, row.expected.size() - 2);
        rows.push_back(row);
    }
    return rows;
}

std::string formatted_or_error(std::string_view format, double value) {
    try {
        return format_using(format, value);
    } catch (const platform::Failure& failure) {
        return "error " + std::to_string(failure.error_number);
    }
}

// Every field kind, sign, fill, overflow and literal around the field prints as GW-BASIC prints it.
TEST(FormatUsing, MatchesBasicTable) {
    std::vector<TableRow> rows = read_table();
    ASSERT_GT(rows.size(), 1000u) << "the table print_using_cases.tsv is missing or cut short";
    for (const TableRow& row : rows) {
        // BASIC's string-field characters are literal text in our formats; tested below.
        if (row.format.find_first_of("!&\\") != std::string::npos) continue;
        double value = std::strtod(row.value_text.c_str(), nullptr);
        EXPECT_EQ(formatted_or_error(row.format, value), row.expected)
            << "line " << row.line << ": format \"" << row.format << "\", value " << row.value_text;
    }
}

struct Case {
    const char* format;
    double value;
    const char* expected;
};

void expect_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases)
        EXPECT_EQ(formatted_or_error(c.format, c.value), c.expected) << "format \"" << c.format << "\", value " << c.value;
}

// The field is the value rounded on its decimal digits, right-aligned; too wide a value comes whole after %.
TEST(FormatUsing, ReportExamples) {
    expect_cases({{"###,###.##", 1234.5, "  1,234.50"},
                  {"###.##", 1234567, "%1234567.00"},
                  {"###.##", -12.5, "-12.50"},
                  {"##.##", 2.675, " 2.68"},
                  {"#.##", 0.125, "0.13"},
                  {"#.##", 1.005, "1.01"},
                  {"###.##", 9.995, " 10.00"},
                  {"Balance ###,###.## CR", -98765.4321, "Balance -98,765.43 CR"}});
}

// A value below the field's last place still rounds half away from zero, and keeps its sign;
// one that rounds to zero shows a 0 before the point even where the field then overflows.
TEST(FormatUsing, RoundsValuesBelowTheLastPlace) {
    expect_cases({{"#.##", 0.005, "0.01"},     {"#.##", 0.0049, "0.00"},   {"###.##", -0.005, " -0.01"},
                  {"###.##", -0.001, " -0.00"}, {"#####", 0.5, "    1"},   {"#####", -0.5, "   -1"},
                  {"#", 0.999, "1"},           {"#", 0.4, "0"},            {".##", 0.001, "%0.00"},
                  {".##", 0.006, ".01"},       {"#.", -0.125, "%-0."},     {"$$#.##", 0.001, " $0.00"},
                  {"**$###.##", 0.006, "*****$.01"}, {"#,###", 0.5, "    1"}, {".##", 0, ".00"},
                  {"$$#.##", 0, "  $.00"},     {"$$###.##", -0.001, "  -$0.00"}, {"+.##", 0.0049, "%+0.00"}});
}

// An exponent field whose rounding carries into a new digit moves the exponent up by one.
TEST(FormatUsing, ExponentCarry) {
    expect_cases({{"##.##^^^^", 9.995, " 1.00D+01"},
                  {"##.##^^^^", -99.995, "-1.00D+02"},
                  {"###^^^^", 99.995, " 10D+01"},
                  {"#.##^^^^", 9999999, "0.10D+08"},
                  {"+#.##^^^^", 999.995, "+1.00D+03"}});
}

// ^^^^^ asks for a three-digit exponent; an exponent that needs more digits than the field has overflows.
TEST(FormatUsing, ExponentDigits) {
    expect_cases({{"##.##^^^^^", 1234.5, " 1.23D+003"},
                  {"+#.###^^^^^", 6.02e23, "+6.020D+023"},
                  {"##.##^^^^^", 0, " 0.00D+000"},
                  {"#.##^^^^^", -1.5e-7, "-.15D-006"},
                  {"+#.##^^^^", 1.5e200, "%+1.50D+200"},
                  {"##.##^^^^", -2.5e-120, "%-2.50D-120"}});
}

// A comma straight after ** or $$ belongs to the field and groups its digits.
TEST(FormatUsing, CommaAfterFillOrDollar) {
    expect_cases({{"**,###.##", 1234.5, "*1,234.50"},
                  {"$$,###.##", 1234.5, "$1,234.50"},
                  {"**$,###.##", 1234.5, "*$1,234.50"},
                  {"**,###.##", -12, "***-12.00"}});
}

// A $ or * alone at the end of the format is text, not a field.
TEST(FormatUsing, LoneDollarOrAsteriskAtTheEndIsText) {
    expect_cases({{"##.## $", 12.5, "12.50 $"}, {"##.## *", 12.5, "12.50 *"}, {"## $$", 7, " 7 "}});
}

// A field holds at most 24 digit positions (#, commas, 2 for **, 1 for $$);
// the point, a sign and the $ of **$ are not counted. More is Illegal function call.
TEST(FormatUsing, FieldSizeLimit) {
    const std::string digits12(12, '#');
    const std::string digits22(22, '#');
    const std::string within[] = {std::string(24, '#'), digits12 + "." + digits12, std::string(20, '#') + ".####",
                                  "$$" + digits22 + "#", "+" + std::string(24, '#'), "**$" + digits22,
                                  std::string(24, '#') + "-", "." + std::string(24, '#')};
    const std::string beyond[] = {std::string(25, '#'), digits12 + "." + digits12 + "#", "$$" + digits22 + "##",
                                  "+" + std::string(25, '#'), "**$" + digits22 + "#", "**" + digits22 + "#",
                                  std::string(24, '#') + ".#"};
    for (const std::string& format : within) EXPECT_NE(formatted_or_error(format, 1).substr(0, 5), "error") << format;
    for (const std::string& format : beyond) EXPECT_EQ(formatted_or_error(format, 1), "error 5") << format;
}

// The characters BASIC takes for string fields (! & \ \) are plain text around the number.
TEST(FormatUsing, StringFieldCharactersAreLiteralText) {
    expect_cases({{"!##", 12.5, "!13"},
                  {"Cash & bank ###.##", 12.5, "Cash & bank  12.50"},
                  {"\\ \\##", -1, "\\ \\-1"},
                  {"+&##", 3, "+& 3"},
                  {"##.## ! rest", 12.5, "12.50 ! rest"},
                  {"###\\ \\x", 12.5, " 13\\ \\x"},
                  {"##.##&x", -12.5, "%-12.50&x"},
                  {"A\\B##", 0, "A\\B 0"}});
}

// A format without any numeric field is an Illegal function call.
TEST(FormatUsing, FormatsThatCannotFormatANumber) {
    expect_cases({{"no field", 1, "error 5"}, {"", 1, "error 5"}, {"_#", 1, "error 5"}, {"! & \\ \\", 1, "error 5"}});
}

// A value that is no number (an overflowed sum) is an Overflow, never printed as garbage.
TEST(FormatUsing, NonFiniteValueIsOverflow) {
    EXPECT_EQ(formatted_or_error("###.##", std::numeric_limits<double>::infinity()), "error 6");
    EXPECT_EQ(formatted_or_error("###.##", std::numeric_limits<double>::quiet_NaN()), "error 6");
}

// A value shows at most 16 significant digits, then zeros; commas group all of them.
TEST(FormatUsing, SixteenSignificantDigits) {
    expect_cases({{"##,###,###,###,###.##", 0.1 + 0.2, "                 0.30"},
                  {"#.#################", 0.1 + 0.2, "0.30000000000000000"},
                  {"#.##", 1.0049999999999999, "1.01"},
                  {"##,###,###,###,###,###", 9007199254740991.0, " 9,007,199,254,740,991"},
                  {"#################.##", 1234567890123456.7, " 1234567890123457.00"}});
}

// From 10^16 on a fixed field gives way to the number's free form after a %, text around it kept.
TEST(FormatUsing, TenToTheSixteenAndMore) {
    expect_cases({{"######################", 1e16, "% 1D+16"},
                  {"$$###,###.##", -1234567890123456789.0, "%-1.234567890123457D+18"},
                  {"Total **#.## end", 2.5e20, "Total % 2.5D+20 end"},
                  {"##.##^^^^", 1e16, " 1.00D+16"},
                  {"####################", 9999999999999998.0, "    9999999999999998"}});
}

}  // namespace
