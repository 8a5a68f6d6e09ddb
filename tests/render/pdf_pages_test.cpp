// The PDF form of a printout, read back with pdftotext: pages, words in place, pitch, font.
#include "render/pdf_pages.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "render/page_text.h"
#include "render/printer_model.h"
#include "render/render_file.h"
#include "values/cp437.h"
#include "tests/render/pdf_reading.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::pdf_words;
using test_support::PdfWord;
using test_support::words_by_line;

#define SKIP_WITHOUT_PDFTOTEXT() \
    if (!test_support::have_pdftotext()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed"

std::string read_fixture(const std::string& name) {
    std::ifstream in(std::string(QUORVEL_SOURCE_DIR) + "/tests/render/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> text_pages(const std::string& bytes) {
    std::vector<std::string> pages;
    render::PrinterModel printer([&](const render::Page& page) { pages.push_back(render::page_text(page)); });
    printer.feed(bytes);
    printer.finish();
    return pages;
}

// A word where the printer struck it: page, line, left edge in 1/120 inch, text.
using Placed = std::tuple<int, int, int, std::string>;

// The words the printer strikes: runs of adjacent cells of one pitch, struck one after the other.
std::vector<Placed> struck_words(const std::string& bytes) {
    std::vector<Placed> words;
    render::PrinterModel printer([&](const render::Page& page) {
        const render::Strike* previous = nullptr;
        for (const render::Strike& strike : page.strikes) {
            const int cell = strike.condensed ? render::condensed_cell : render::normal_cell;
            std::string glyph;
            values::append_utf8(glyph, values::cp437_to_unicode(strike.code));
            if (previous != nullptr && previous->line == strike.line && previous->condensed == strike.condensed &&
                previous->x + cell == strike.x) {
                std::get<3>(words.back()) += glyph;
            } else {
                words.emplace_back(page.number, strike.line, strike.x, glyph);
            }
            previous = &strike;
        }
    });
    printer.feed(bytes);
    printer.finish();
    std::sort(words.begin(), words.end());
    return words;
}

std::vector<Placed> placed_in_pdf(const std::vector<PdfWord>& words) {
    std::vector<Placed> placed;
    // The left margin is 1/4 inch (18 points); a unit is 1/120 inch (0.6 points).
    for (const PdfWord& word : words)
        placed.emplace_back(word.page, word.line(), static_cast<int>(std::lround((word.x_min - 18) / 0.6)), word.text);
    std::sort(placed.begin(), placed.end());
    return placed;
}

std::string render_to_pdf(const test_support::TempDir& dir, const std::string& bytes,
                          const render::PdfLayout& layout = {}, const std::string& name = "PRINTOUT.PDF") {
    dir.write("PRINTOUT.PRN", bytes);
    render::render_pdf_file("PRINTOUT.PRN", name, layout);
    return (dir.path() / name).string();
}

// Several pages: form feeds, a page that fills up, condensed and mixed lines, cut lines, control bytes.
std::string mixed_printout() {
    std::string bytes = "\x12\r\nTRIAL BALANCE\r\n\r\n";
    for (int n = 1; n <= 80; ++n) {
        bytes += "Account " + std::to_string(n) + "\x07";
        bytes += n % 3 == 0 ? "\x0f  condensed note\x12" : "";
        bytes += "   1,234.5" + std::to_string(n % 10) + "\r\n";
    }
    bytes += "\f\r\n\x0f" + std::string(150, '=') + "\x12\r\n";
    bytes += std::string(90, '#') + "\r\n\f\r\n";
    return bytes;
}

// Every word of the printout stands in the PDF on the page, line and position where the printer struck it.
TEST(PdfPages, WordsStandWhereThePrinterStruckThem) {
    SKIP_WITHOUT_PDFTOTEXT();
    test_support::TempDir dir;
    const struct {
        std::string bytes;
        bool overprinted;
    } printouts[] = {
        {read_fixture("balance_sheet.prn"), false},
        {mixed_printout(), false},
        {"Total  100\r_____\r\n\x0fcondensed\r\x12normal\r\n", true},
    };
    for (const auto& [bytes, overprinted] : printouts) {
        const std::string pdf = render_to_pdf(dir, bytes);
        const auto expected_pages = text_pages(bytes);
        EXPECT_EQ(test_support::pdf_page_count(pdf), static_cast<int>(expected_pages.size()));
        EXPECT_EQ(placed_in_pdf(pdf_words(pdf)), struck_words(bytes));
        // pdftotext -layout reads the same words on the same lines as the text form,
        // which shows only the later of two overprinted characters.
        if (overprinted) continue;
        const auto layout_pages = test_support::pdf_layout_pages(pdf);
        ASSERT_EQ(layout_pages.size(), expected_pages.size());
        for (std::size_t page = 0; page < layout_pages.size(); ++page)
            EXPECT_EQ(words_by_line(layout_pages[page]), words_by_line(expected_pages[page])) << "page " << page + 1;
    }
}

// Condensed characters are 10/17.1 as wide as normal ones: 7/120 against 12/120 inch.
TEST(PdfPages, CondensedCharactersAreNarrower) {
    SKIP_WITHOUT_PDFTOTEXT();
    test_support::TempDir dir;
    const auto words = pdf_words(render_to_pdf(dir, "NORMALTEXT\r\n\x0f" "CONDENSEDTEXT and more\x12\r\n"));
    ASSERT_GE(words.size(), 3u);
    const double normal = (words[0].x_max - words[0].x_min) / 10;
    const double condensed = (words[1].x_max - words[1].x_min) / 13;
    EXPECT_NEAR(normal, 7.2, 0.05);
    EXPECT_NEAR(condensed, 4.2, 0.05);
    EXPECT_NEAR(condensed / normal, 10 / 17.1, 0.01);
    // Same height: the condensed glyphs are squeezed sideways only.
    EXPECT_NEAR(words[1].y_max - words[1].y_min, words[0].y_max - words[0].y_min, 0.01);
    EXPECT_EQ(words[1].line(), words[0].line() + 1);
}

// Box-drawing glyphs and accented letters come out as such, in embedded DejaVu Sans Mono.
TEST(PdfPages, CodePage437GlyphsInTheRealFont) {
    SKIP_WITHOUT_PDFTOTEXT();
    test_support::TempDir dir;
    std::string every_glyph;
    for (int code = 128; code < 255; ++code) every_glyph += static_cast<char>(code);
    const std::string pdf = render_to_pdf(dir, "\xc9\xcd\xbb caf\x82\r\n\x0f\xc9\xcd\xbb caf\x82\x12\r\n" + every_glyph);
    const std::string text = test_support::command_output("pdftotext -layout '" + pdf + "' -");
    EXPECT_NE(text.find("╔═╗ café"), std::string::npos) << text;
    EXPECT_NE(text.find(values::cp437_to_utf8(every_glyph.substr(0, 80))), std::string::npos) << text;

    const std::string fonts = test_support::command_output("pdffonts '" + pdf + "'");
    std::istringstream lines(fonts);
    std::string line;
    std::getline(lines, line);
    std::getline(lines, line);  // the heading and its rule
    int font_lines = 0;
    while (std::getline(lines, line)) {
        ++font_lines;
        EXPECT_NE(line.find("DejaVuSansMono"), std::string::npos) << line;
        EXPECT_NE(line.find(" yes yes yes "), std::string::npos) << "embedded, subset, with Unicode: " << line;
    }
    EXPECT_GE(font_lines, 1) << fonts;

    // The font has a glyph for every printable code.
    std::FILE* unused = std::fopen("UNUSED.PDF", "wb");
    ASSERT_NE(unused, nullptr);
    {
        render::PdfPages pages(unused, "unused");
        EXPECT_EQ(pages.codes_without_glyph(), std::vector<unsigned char>{});
    }
    std::fclose(unused);
}

// Letter is the printer's own sheet; A4 keeps the 66 lines and the 8-inch line, centred; fitting
// shrinks the sheet, as little as needed, into a laser printer's 1/4 inch margin, centred. Each word
// stands where the letter page has it, moved and scaled as the paper asks.
TEST(PdfPages, PaperAndFit) {
    SKIP_WITHOUT_PDFTOTEXT();
    test_support::TempDir dir;
    // A full 80-column line at the top and at the foot of the sheet, and a short one between.
    std::string full_line(80, '=');
    full_line.front() = 'L';
    full_line.back() = 'R';
    std::string bytes = full_line + "\r\n";
    for (int line = 1; line < 65; ++line) bytes += line == 30 ? "middle  \x0f" "condensed\x12\r\n" : "\r\n";
    bytes += full_line + "\r\n";  // the 66th line feed ends the sheet
    const auto reference = pdf_words(render_to_pdf(dir, bytes, {}, "LETTER.PDF"));
    ASSERT_EQ(reference.size(), 4u);

    constexpr double letter_w = 612, letter_h = 792, a4_w = 210 / 25.4 * 72, a4_h = 297 / 25.4 * 72;
    constexpr double line = 576, sheet = 792, margin = 18;  // the 8-inch line, 66 lines, 1/4 inch
    const struct {
        render::Paper paper;
        bool fit;
        double width, height, scale;
    } cases[] = {
        {render::Paper::letter, false, letter_w, letter_h, 1},
        {render::Paper::a4, false, a4_w, a4_h, 1},
        {render::Paper::letter, true, letter_w, letter_h, (letter_h - 2 * margin) / sheet},  // the height decides
        {render::Paper::a4, true, a4_w, a4_h, (a4_w - 2 * margin) / line},                  // the width decides
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.paper == render::Paper::a4 ? "a4" : "letter") + (c.fit ? " fit" : "");
        const std::string pdf = render_to_pdf(dir, bytes, {c.paper, c.fit});
        const auto sizes = test_support::pdf_page_sizes(pdf);
        ASSERT_EQ(sizes.size(), 1u) << what;
        EXPECT_NEAR(sizes[0].width, c.width, 0.01) << what;
        EXPECT_NEAR(sizes[0].height, c.height, 0.01) << what;
        // The letter sheet's 8-inch line (from 18 points) and its 792 points of lines, centred.
        const double offset_x = (c.width - c.scale * line) / 2 - c.scale * margin;
        const double offset_y = (c.height - c.scale * sheet) / 2;
        const auto words = pdf_words(pdf);
        ASSERT_EQ(words.size(), reference.size()) << what;
        for (std::size_t k = 0; k < words.size(); ++k) {
            EXPECT_EQ(words[k].text, reference[k].text) << what;
            EXPECT_NEAR(words[k].x_min, offset_x + c.scale * reference[k].x_min, 0.02) << what << " " << words[k].text;
            EXPECT_NEAR(words[k].x_max, offset_x + c.scale * reference[k].x_max, 0.02) << what << " " << words[k].text;
            EXPECT_NEAR(words[k].y_min, offset_y + c.scale * reference[k].y_min, 0.02) << what << " " << words[k].text;
            EXPECT_NEAR(words[k].y_max, offset_y + c.scale * reference[k].y_max, 0.02) << what << " " << words[k].text;
        }
        // Both ends of the full lines sit symmetrically on the page; fitted, the whole sheet stays
        // inside the margin and touches it on one side.
        EXPECT_NEAR(words.front().x_min, c.width - words.front().x_max, 0.02) << what;
        if (c.fit) {
            const double left = offset_x + c.scale * margin, right = left + c.scale * line;
            const double top = offset_y, bottom = offset_y + c.scale * sheet;
            EXPECT_GE(left, margin - 1e-9) << what;
            EXPECT_LE(right, c.width - margin + 1e-9) << what;
            EXPECT_GE(top, margin - 1e-9) << what;
            EXPECT_LE(bottom, c.height - margin + 1e-9) << what;
            EXPECT_NEAR(std::min({left, c.width - right, top, c.height - bottom}), margin, 1e-6) << what;
            for (const PdfWord& word : words) {  // to the precision of pdftotext
                EXPECT_GE(word.x_min, margin - 0.01) << what << " " << word.text;
                EXPECT_LE(word.x_max, c.width - margin + 0.01) << what << " " << word.text;
            }
        }
    }
}

// The font file is an input like any other: a FIFO in its place is refused at
// once instead of waiting for a writer, and what cannot be read says why,
// with the file's name.
TEST(PrintoutFont, AFontFileThatCannotBeReadSaysSo) {
    test_support::TempDir dir;
    ASSERT_EQ(::mkfifo("FIFO.ttf", 0600), 0);
    std::filesystem::create_directory("FOLDER.ttf");
    dir.write("EMPTY.ttf", "");
    dir.write("FONT.ttf", "font bytes");
    EXPECT_EQ(render::read_font_file((dir.path() / "FONT.ttf").string()), "font bytes");
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"FIFO.ttf", "not a regular file"},
        {"FOLDER.ttf", "not a regular file"},
        {"EMPTY.ttf", "an empty file"},
        {"MISSING.ttf", "No such file or directory"},
    };
    for (const auto& c : cases) {
        const std::string path = (dir.path() / c.name).string();
        try {
            render::read_font_file(path);
            ADD_FAILURE() << c.name << " was read";
        } catch (const render::RenderFailure& failure) {
            EXPECT_EQ(failure.error_location, render::location::read_font) << c.name;
            EXPECT_EQ(failure.file, path);
            EXPECT_EQ(failure.system_error != 0 ? std::string(std::strerror(failure.system_error)) : failure.reason,
                      c.reason)
                << c.name;
        }
    }
}

}  // namespace
