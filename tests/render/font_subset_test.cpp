// The font subset that a PDF embeds: glyph n draws code n as the whole font draws it, and a real
// renderer finds it through the subset's cmap.
#include "render/font_subset.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "render/render_file.h"
#include "values/cp437.h"
#include "tests/render/pdf_reading.h"
#include "tests/support/temp_dir.h"

namespace {

using render::TrueTypeFont;

std::string printout_font_bytes() {
    const std::string path = test_support::command_output("fc-match -f '%{file}' 'DejaVu Sans Mono'");
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A glyph with its components drawn out after it in place of their numbers, so glyphs of two fonts
// compare whatever the numbering.
std::string drawn(const TrueTypeFont& font, std::uint16_t glyph) {
    std::string out(font.glyph_data(glyph));
    for (const std::size_t at : render::component_index_offsets(font.glyph_data(glyph))) {
        const auto part = static_cast<std::uint16_t>(static_cast<unsigned char>(out[at]) << 8 |
                                                     static_cast<unsigned char>(out[at + 1]));
        out[at] = out[at + 1] = '\0';
        out.append(1, '[').append(drawn(font, part)).append(1, ']');
    }
    return out;
}

// Every printed code's glyph in the subset is the font's glyph for its character, composites
// (accented letters) built from the same parts; unprinted codes are empty, with the same advance.
TEST(FontSubset, GlyphNDrawsCodeN) {
    const TrueTypeFont font(printout_font_bytes());
    std::array<std::uint16_t, 256> glyph_of_code{};
    std::array<bool, 256> used{};
    int composites = 0;
    for (int code = 32; code < 255; ++code) {
        if (code == 127) continue;
        glyph_of_code[code] = font.glyph_index(values::cp437_to_unicode(static_cast<unsigned char>(code)));
        used[code] = code % 7 != 3;  // a few left out
        if (used[code] && !render::component_index_offsets(font.glyph_data(glyph_of_code[code])).empty())
            ++composites;
    }
    EXPECT_GT(composites, 10) << "the accented letters are composites in this font";
    const TrueTypeFont subset(font.subset(used, glyph_of_code));
    EXPECT_EQ(subset.units_per_em(), font.units_per_em());
    EXPECT_GE(subset.glyph_count(), 256);
    EXPECT_LT(subset.glyph_count(), 300);
    for (int code = 32; code < 255; ++code) {
        if (code == 127) continue;
        const auto n = static_cast<std::uint16_t>(code);
        EXPECT_EQ(subset.advance(n), font.advance(glyph_of_code[code])) << code;
        if (used[code]) {
            EXPECT_EQ(drawn(subset, n), drawn(font, glyph_of_code[code])) << code;
        } else {
            EXPECT_EQ(subset.glyph_data(n), "") << code;
        }
    }
}

// A renderer draws the subset's glyphs: a full block (code 219) is dark across its cell, the cell
// beside it stays white.
TEST(FontSubset, ARendererFindsTheGlyphs) {
    if (!test_support::have_pdftotext()) GTEST_SKIP() << "poppler-utils is not installed";
    test_support::TempDir dir;
    dir.write("BLOCK.PRN", "\xdb \xdb\r\n");
    render::render_pdf_file("BLOCK.PRN", "BLOCK.PDF");
    // At 120 dots per inch a cell is 12 dots wide and a line 20 high; the left margin is 30 dots.
    ASSERT_EQ(std::system("pdftoppm -r 120 -gray -f 1 -l 1 BLOCK.PDF PAGE"), 0);
    std::ifstream in((dir.path() / "PAGE-1.pgm").string(), std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    in >> magic >> width >> height >> maximum;
    in.get();
    const std::string pixels{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_EQ(magic, "P5");
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(width * height));
    const auto grey = [&](int x, int y) { return static_cast<unsigned char>(pixels[y * width + x]); };
    for (const int column : {0, 2}) EXPECT_LT(grey(30 + 12 * column + 6, 10), 64) << "column " << column;
    EXPECT_GT(grey(30 + 12 + 6, 10), 192) << "the space between";
}

}  // namespace
