// The printer model and its text form: pages, lines, pitch, cuts and overprints.
#include "render/printer_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/page_text.h"

namespace {

using render::Page;
using render::PrinterModel;
using render::Strike;

struct Printed {
    std::vector<std::string> texts;
    std::vector<std::vector<Strike>> strikes;
};

Printed print(const std::string& bytes) {
    Printed printed;
    PrinterModel printer([&](const Page& page) {
        EXPECT_EQ(page.number, static_cast<int>(printed.texts.size()) + 1);
        printed.texts.push_back(render::page_text(page));
        printed.strikes.push_back(page.strikes);
    });
    printer.feed(bytes);
    printer.finish();
    EXPECT_EQ(printer.pages_handed_on(), static_cast<int>(printed.texts.size()));
    return printed;
}

std::vector<std::string> pages(const std::string& bytes) { return print(bytes).texts; }

std::string numbered_lines(int first, int last) {
    std::string bytes;
    for (int n = first; n <= last; ++n) (bytes += "L") += std::to_string(n) += "\r\n";
    return bytes;
}

std::string text_lines(int first, int last) {
    std::string text;
    for (int n = first; n <= last; ++n) (text += "L") += std::to_string(n) += "\n";
    return text;
}

// A form feed starts a new page at its top line; the line end after it puts the next line one below the top.
TEST(PrinterModel, FormFeedStartsANewPage) {
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::string> expected;
    } cases[] = {
        {"report with closing form feed", "Title\r\n\r\nBody\r\n\f\r\n", {"Title\n\nBody\n"}},
        {"second page after form feed", "One\r\n\f\r\nTwo\r\n\f\r\n", {"One\n", "\nTwo\n"}},
        {"form feed mid-line returns the carriage", "ab\fcd", {"ab\n", "cd\n"}},
        {"two form feeds leave a blank sheet", "A\f\fB", {"A\n", "", "B\n"}},
        {"form feed first ejects a blank sheet", "\fA", {"", "A\n"}},
        {"a last page with only line ends is never printed on", "A\f\r\n\r\n   \r\n", {"A\n"}},
        {"empty stream gives one empty page", "", {""}},
        {"only line ends gives one empty page", "\r\n\r\n", {""}},
    };
    for (const auto& c : cases) EXPECT_EQ(pages(c.bytes), c.expected) << c.name;
}

// A page that fills its 66 lines continues on the next without a form feed.
TEST(PrinterModel, SixtySixLinesFillAPage) {
    const auto printed = pages(numbered_lines(1, 70));
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_EQ(printed[0], text_lines(1, 66));
    EXPECT_EQ(printed[1], text_lines(67, 70));
    // Exactly 66 lines end the page; nothing is struck on the next, so it is not printed.
    EXPECT_EQ(pages(numbered_lines(1, 66)).size(), 1u);
    // A form feed on a full page's first line starts the next sheet as usual.
    EXPECT_EQ(pages(numbered_lines(1, 66) + "\fX").size(), 3u);
}

// Positions: 1/120 inch cells of 12 (normal) or 7 (condensed); pitch switches within a line.
TEST(PrinterModel, CondensedPitchWithinALine) {
    const auto printed = print("AB\x0f" "cd\x12" "EF\r\n\x0fgh");
    ASSERT_EQ(printed.strikes.size(), 1u);
    const std::vector<Strike> expected = {
        {0, 0, 0, 'A', false},  {0, 12, 1, 'B', false}, {0, 24, 2, 'c', true},  {0, 31, 3, 'd', true},
        {0, 38, 4, 'E', false}, {0, 50, 5, 'F', false}, {1, 0, 0, 'g', true},   {1, 7, 1, 'h', true},
    };
    EXPECT_EQ(printed.strikes[0], expected);
    // The text form keeps one column per cell, whatever its pitch.
    EXPECT_EQ(printed.texts[0], "ABcdEF\ngh\n");
    // Condensed pitch lasts across lines and pages until byte 18.
    const auto later = print("\x0fX\r\n\fY\x12Z");
    ASSERT_EQ(later.strikes.size(), 2u);
    EXPECT_TRUE(later.strikes[0][0].condensed);
    EXPECT_TRUE(later.strikes[1][0].condensed);
    EXPECT_FALSE(later.strikes[1][1].condensed);
}

// A carriage return without a line feed prints over the same line: both strikes stay.
TEST(PrinterModel, CarriageReturnOverprints) {
    const auto printed = print("Total  100\r_____\r\n");
    ASSERT_EQ(printed.strikes.size(), 1u);
    const auto& strikes = printed.strikes[0];
    ASSERT_EQ(strikes.size(), 13u);
    EXPECT_EQ(strikes[0], (Strike{0, 0, 0, 'T', false}));
    EXPECT_EQ(strikes[8], (Strike{0, 0, 0, '_', false}));
    // The text form shows the later character; spaces strike nothing and erase nothing.
    EXPECT_EQ(printed.texts[0], "_____  100\n");
    EXPECT_EQ(pages("abc\r  X\r\n")[0], "abX\n");
    // A line feed alone also returns the carriage, as an Epson printer does.
    EXPECT_EQ(pages("abc\ndef\r\n")[0], "abc\ndef\n");
}

// Lines longer than 8 inches are cut at the right edge, never wrapped.
TEST(PrinterModel, LongLinesAreCut) {
    const std::string digits(200, '7');
    const struct {
        const char* name;
        std::string bytes;
        std::string expected;
    } cases[] = {
        {"normal pitch keeps 80 columns", digits + "\r\nnext\r\n", std::string(80, '7') + "\nnext\n"},
        {"condensed keeps 137 columns", "\x0f" + digits + "\r\n", std::string(137, '7') + "\n"},
        {"nothing narrower fits after the cut", std::string(79, 'a') + "bc\x0f" "de\r\n", std::string(79, 'a') + "b\n"},
        {"the cut ends at the carriage return", digits + "\rX\r\n", "X" + std::string(79, '7') + "\n"},
    };
    for (const auto& c : cases) {
        const auto printed = pages(c.bytes);
        ASSERT_EQ(printed.size(), 1u) << c.name;
        EXPECT_EQ(printed[0], c.expected) << c.name;
    }
    // 137 condensed cells of 7/120 inch end inside the 8 inch line, as 80 normal cells end on it.
    const auto strikes = print("\x0f" + digits).strikes[0];
    EXPECT_LE(strikes.back().x + render::condensed_cell, render::printable_width);
}

// Control bytes other than 10, 12, 13, 15 and 18 (and byte 127) are ignored: not shown, no movement.
TEST(PrinterModel, OtherControlBytesAreIgnored) {
    std::string bytes = "A";
    for (int code = 0; code < 32; ++code)
        if (code != 10 && code != 12 && code != 13 && code != 15 && code != 18) bytes += static_cast<char>(code);
    bytes += "\x7f" "B";
    const auto printed = print(bytes);
    ASSERT_EQ(printed.texts.size(), 1u);
    EXPECT_EQ(printed.texts[0], "AB\n");
    EXPECT_EQ(printed.strikes[0][1].x, render::normal_cell);
}

// Text is code page 437: box glyphs and accented letters appear as such; code 255 is blank.
TEST(PrinterModel, TextIsCodePage437) {
    EXPECT_EQ(pages("\xc9\xcd\xbb caf\x82 \xb0\xb1\xdb\xff|\r\n")[0], "╔═╗ café ░▒█ |\n");
}

// Each page reaches the sink as soon as it is complete, not at the end of the stream.
TEST(PrinterModel, PagesAreHandedOnWhenComplete) {
    int seen = 0;
    PrinterModel printer([&](const Page&) { ++seen; });
    printer.feed("first\r\n\f");
    EXPECT_EQ(seen, 1);
    printer.feed(numbered_lines(1, 65));
    EXPECT_EQ(seen, 1);
    printer.feed("\r");
    printer.feed("\n");
    EXPECT_EQ(seen, 2);
    printer.feed("last");
    printer.finish();
    EXPECT_EQ(seen, 3);
}

}  // namespace
