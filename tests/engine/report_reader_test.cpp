#include "engine/report_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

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
        // After a comma that ends its line, the rest of the line is what is left of
        // that line; an item passes over the comma's line end.
        {"PTX,\r\nnext line\r\n", "iri", "[PTX]<>[next line]$"},
        {"PTX,   \r\nLF\r\n", "iri", "[PTX]<   >[LF]$"},
        {"REM,\nLF", "iri", "[REM]<>[LF]$"},
        {"REM,", "ir", "[REM]<>$"},
        {"PTX,  ", "ir", "[PTX]<  >$"},
        {"PA,5,\r\n###\r\n", "inri", "[PA](5)<>[###]$"},
        {"a,\r\n", "i", "[a]$"},
        {"a,  \r\n\r\nb", "iii", "[a][][b]$"},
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
        {"AA,5,", "inn"}, {"AA,5,  \r\n", "inn"}, {"LF\x1a" "LF", "ii"},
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

// The line of an item is the line it stands on, after any comma and line end
// passed over before it; lines end in CR LF, LF or a lone CR.
TEST(ReportReader, LineOfTheLastItem) {
    const struct {
        const char* bytes;
        const char* calls;
        const char* lines;  // line() after each call
    } cases[] = {
        {"AA,5,10\r\nLF", "inni", "1112"},
        {"AA,5,\r\n10\nLF", "inni", "1123"},
        {"a\rb\nc\r\n\r\nd", "iiiii", "12345"},
        {"PTX,x\r\nPTX\r\nwhole\r\nLF", "iriri", "11224"},
        {"\xef\xbb\xbf" "a\r\n\xc3\xa9\r\nb", "iii", "123"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        dir.write("T.REP", c.bytes);
        platform::SequentialFile file;
        file.open("T.REP", 0);
        engine::ReportReader reader{file};
        EXPECT_EQ(reader.line(), 0) << c.bytes;
        std::string lines;
        for (char call : std::string(c.calls)) {
            if (call == 'i') reader.read_item();
            if (call == 'n') reader.read_number();
            if (call == 'r') reader.read_rest_of_line();
            lines += std::to_string(reader.line());
        }
        EXPECT_EQ(lines, c.lines) << c.bytes;
    }
}

// An item or a format holds at most 255 characters; more marks the reader
// overlong. Blanks around an item do not count; a text (p) or a remark (s) of
// any length is not held.
TEST(ReportReader, LongestItems) {
    const std::string most(engine::longest_item, '9');
    const struct {
        std::string bytes;
        const char* calls;
        bool overlong;
    } cases[] = {
        {most + ",LF", "ii", false},
        {most + "9,LF", "ii", true},
        {"  " + most + std::string(100000, ' ') + ",LF", "ii", false},
        {most + std::string(1000, ' ') + "9,LF", "ii", true},
        {"PA,5," + std::string(engine::longest_item, '#'), "inr", false},
        {"PA,5," + std::string(engine::longest_item, '#') + " ", "inr", true},
        {"PTX," + std::string(3000000, 'x') + "\r\nLF", "ipi", false},
        {"REM," + std::string(3000000, 'x') + "\r\nLF", "isi", false},
    };
    for (const auto& c : cases) {
        TempDir dir;
        dir.write("T.REP", c.bytes);
        platform::SequentialFile file;
        file.open("T.REP", 0);
        engine::ReportReader reader{file};
        std::size_t text = 0;
        for (char call : std::string(c.calls)) {
            if (call == 'i') {
                EXPECT_LE(reader.read_item().size(), engine::longest_item);
            }
            if (call == 'n') reader.read_number();
            if (call == 'r') {
                EXPECT_LE(reader.read_rest_of_line().size(), engine::longest_item);
            }
            if (call == 'p') reader.read_rest_of_line([&](std::string_view piece) { text += piece.size(); });
            if (call == 's') reader.skip_rest_of_line();
        }
        if (c.calls[1] == 'p') {
            EXPECT_EQ(text, 3000000u);
        }
        EXPECT_EQ(reader.overlong(), c.overlong) << c.bytes.substr(0, 20);
        EXPECT_TRUE(reader.at_end()) << c.bytes.substr(0, 20);
    }
}

// A text comes in pieces of at most 64 KiB that together are the whole rest
// of the line; a text of one piece comes whole, an empty one as one empty piece.
TEST(ReportReader, TextInPieces) {
    const std::size_t piece = engine::ReportReader::text_piece_bytes;
    for (const std::size_t length : {std::size_t{0}, std::size_t{5}, piece, piece + 1, 3 * piece + 17}) {
        TempDir dir;
        std::string text(length, 'x');
        for (std::size_t i = 0; i < length; i += 7) text[i] = ',';
        dir.write("T.REP", "PTX," + text + "\r\nLF");
        platform::SequentialFile file;
        file.open("T.REP", 0);
        engine::ReportReader reader{file};
        reader.read_item();
        std::vector<std::size_t> sizes;
        std::string joined;
        reader.read_rest_of_line([&](std::string_view p) {
            sizes.push_back(p.size());
            joined += p;
        });
        EXPECT_EQ(joined, text) << length;
        EXPECT_EQ(sizes.size(), length == 0 ? 1 : (length + piece - 1) / piece) << length;
        for (std::size_t s : sizes) EXPECT_LE(s, piece);
        EXPECT_EQ(reader.read_item(), "LF");
    }
}

// A report file in UTF-8 reads as code page 437; one that is not UTF-8 reads
// byte for byte. A character with no code page 437 byte reads as "?" and is
// told with its line when the reader reaches it.
TEST(ReportReader, Utf8ReportFiles) {
    const struct {
        const char* bytes;
        const char* text;  // the rest of line 1 after "PTX,"
        std::vector<engine::UnmappedCharacter> unmapped;
    } cases[] = {
        {"PTX,Soci\xc3\xa9t\xc3\xa9 G\xc3\xa9n\xc3\xa9rale\r\n", "Soci\x82t\x82 G\x82n\x82rale", {}},
        {"PTX,Soci\x82t\x82\r\n", "Soci\x82t\x82", {}},
        {"PTX,\xe2\x95\x94\xe2\x95\x90 5 \xe2\x82\xac\r\nREM,\xe2\x82\xac\r\n", "\xc9\xcd 5 ?",
         {{1, 0x20AC}, {2, 0x20AC}}},
        {"PTX,\xc3\xa9\r\nREM,\xe2\x82\xac\x1a\xff", "\x82", {{2, 0x20AC}}},
        {"PTX,\xc3\xa9 \xff\r\n", "\xc3\xa9 \xff", {}},
        {"PTX,\xc3\xa9\r\nLF\r\n\xc3", "\xc3\xa9", {}},
        {"\xef\xbb\xbfPTX,\xc3\xa9\r\n", "\x82", {}},
        {"PTX,\xef\xbb\xbf\xc3\xa9\r\n", "?\x82", {{1, 0xFEFF}}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        dir.write("T.REP", c.bytes);
        platform::SequentialFile file;
        file.open("T.REP", 0);
        std::vector<engine::UnmappedCharacter> unmapped;
        engine::ReportReader reader{file, [&](const engine::UnmappedCharacter& u) { unmapped.push_back(u); }};
        EXPECT_EQ(reader.read_item(), "PTX") << c.bytes;
        EXPECT_EQ(reader.read_rest_of_line(), c.text) << c.bytes;
        while (!reader.at_end()) reader.read_rest_of_line();
        EXPECT_EQ(unmapped, c.unmapped) << c.bytes;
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
