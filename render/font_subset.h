#pragma once
// The printout font as a TrueType file, and the subset of it that a PDF
// embeds. In the subset, glyph n is the glyph of code page 437 code n (an
// empty glyph for a code that was never printed), so a PDF's one-byte codes
// are the printout's own bytes; the glyphs that accented letters are built
// from follow from 256 on. Its cmap maps code n to glyph n, both as the
// Macintosh byte table and as the Windows symbol range 0xF000 + n, the two a
// PDF reader looks up for a symbolic font.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace render {

class TrueTypeFont {
public:
    // Parses a TrueType font (glyf outlines, not a collection); throws
    // RenderFailure (location find_font) when the bytes are not one.
    explicit TrueTypeFont(std::string bytes);

    // The glyph for a Unicode character, 0 when the font has none.
    std::uint16_t glyph_index(char32_t character) const;

    int units_per_em() const { return units_per_em_; }
    int advance(std::uint16_t glyph) const;
    // From the head and hhea tables, in font units.
    int x_min() const { return x_min_; }
    int y_min() const { return y_min_; }
    int x_max() const { return x_max_; }
    int y_max() const { return y_max_; }
    int ascent() const { return ascent_; }
    int descent() const { return descent_; }

    // The subset: used[n] says whether code n is printed; glyph_of_code[n]
    // is its glyph in this font.
    std::string subset(const std::array<bool, 256>& used, const std::array<std::uint16_t, 256>& glyph_of_code) const;

    int glyph_count() const { return glyph_count_; }
    // The outline of a glyph as the glyf table holds it (empty for none).
    std::string_view glyph_data(std::uint16_t glyph) const;

private:
    std::string_view table(const char* tag) const;

    std::string bytes_;
    int units_per_em_ = 1000;
    int x_min_ = 0, y_min_ = 0, x_max_ = 0, y_max_ = 0, ascent_ = 0, descent_ = 0;
    int glyph_count_ = 0;
    int metrics_count_ = 0;
    bool long_offsets_ = false;
};

// Where the outline of a composite glyph names the glyphs it is built from:
// the byte offset of each component's glyph index; none for a simple glyph.
std::vector<std::size_t> component_index_offsets(std::string_view glyph);

}  // namespace render
