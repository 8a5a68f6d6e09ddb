#include "engine/report_reader.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/failure.h"
#include "tests/support/temp_dir.h"

using namespace test_support;

namespace {

// What a file reads as, one call after another: 'i' read_item, 'n' read_number,
// 'r' read_rest_of_line; each result is recorded in brackets, numbers as %g.
std::string read_as(const std::string& bytes, const std::string& calls) {
    TempDir dir;
    dir.write("T.REP", bytes);
    platform::SequentialFile file;
    file.open("T.REP", 0);
    engine::ReportReader reader{file};
    std::string out;
    for (char call : calls) {
        if (call == 'i') out.append("[").append(reader.read_item()).append("]");
        if (call == 'r') out.append("<").append(reader.read_rest_of_line()).append(">");
        if (call == 'n') {
            char text[32];
            std::snprintf(text, sizeof text, "%g", reader.read_number());
            out.append("(").append(text).append(")");
        }
    }
    if (reader.at_end()) out += "$";
    return out;
}

// Items end at a comma or a line end; the rest of a line keeps its commas and spaces.
TEST(ReportReader, ItemsAndRestsOfLines) {
    const struct {
        const char* bytes;
        const char* calls;
        const char* expected;
    } cases[] = {
        {"AA,5,10\r\n", "inn", "[AA](5)(10)$"},
        {"AA,5,10", "inn", "[AA](5)(10)$"},
        {"PTX,a, b ,c\r\nLF\r\n", "iri", "[PTX]<a, b ,c>[LF]$"},
        {"PTX\r\nwhole line, commas\r\n", "ir", "[PTX]<whole line, commas>$"},
        {"PTX,  two spaces  \r\n", "ir", "[PTX]<  two spaces  >$"},
        {"PTX,\r\nnext line\r\n", "ir", "[PTX]<next line>$"},
        {"PTX,,\r\n", "ir", "[PTX]<,>$"},
        {"  AA  ,  5  \r\n", "in", "[AA](5)$"},
        {"a\rb\nc\r\nd", "iiii", "[a][b][c][d]$"},
        {"a\r\rb", "iii", "[a][][b]$"},
        {"a\n\nb", "iii", "[a][][b]$"},
        {"a,,b", "iii", "[a][][b]$"},
        {"a,  \r\nb,\n", "ii", "[a][b]$"},
        {"a,  b", "ir", "[a]<  b>$"},
        {"LF\x1a", "i", "[LF]$"},
        {"LF\r\n\x1a\r\nXX", "i", "[LF]$"},
        {"\x1a", "", "$"},
        {"", "", "$"},
    };
    for (const auto& c : cases) EXPECT_EQ(read_as(c.bytes, c.calls), c.expected) << c.bytes;
}

// Asking for anything when nothing remains is a read past the end.
TEST(ReportReader, ReadPastTheEnd) {
    const struct {
        const char* bytes;
        const char* calls;
    } cases[] = {
        {"", "i"}, {"", "n"}, {"", "r"}, {"AA,5", "inn"}, {"PTX", "ir"}, {"PTX\r\n", "ir"},
        {"PTX,", "ir"}, {"LF\x1a" "LF", "ii"},
    };
    for (const auto& c : cases) {
        try {
            read_as(c.bytes, c.calls);
            ADD_FAILURE() << c.bytes << " read without a failure";
        } catch (const platform::Failure& failure) {
            EXPECT_EQ(failure.error_number, platform::error::input_past_end) << c.bytes;
        }
    }
}

// A numeric item is an ordinary decimal number or else 0.
TEST(ReportReader, NumericItems) {
    const struct {
        const char* item;
        double value;
    } cases[] = {
        {"5", 5}, {" 12 ", 12}, {"-3", -3}, {"+7", 7}, {"2.6", 2.6}, {".5", 0.5}, {"5.", 5},
        {"-0.25", -0.25}, {"007", 7}, {"", 0}, {"   ", 0}, {"abc", 0}, {"12X", 0}, {"1E3", 0},
        {"1.2.3", 0}, {"-", 0}, {".", 0}, {"5 0", 0}, {"--5", 0}, {"1,000", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(engine::item_number(c.item), c.value) << "[" << c.item << "]";
    EXPECT_TRUE(std::isinf(engine::item_number(std::string(400, '9'))));
    EXPECT_EQ(engine::item_number("0." + std::string(400, '0') + "1"), 0);
}

}  // namespace
