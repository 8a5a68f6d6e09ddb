#include "screen/boxes.h"

#include <string>

namespace screen {

namespace {

// The six glyphs of one style, in code page 437. The shaded and the block
// frames use one glyph throughout, so their corners are part of the run.
struct BoxGlyphs {
    char top_left, run, top_right, side, bottom_left, bottom_right;
};

constexpr BoxGlyphs double_line{'\xc9', '\xcd', '\xbb', '\xba', '\xc8', '\xbc'};  // ╔ ═ ╗ ║ ╚ ╝
constexpr BoxGlyphs single_line{'\xda', '\xc4', '\xbf', '\xb3', '\xc0', '\xd9'};  // ┌ ─ ┐ │ └ ┘
constexpr BoxGlyphs medium_shade{'\xb1', '\xb1', '\xb1', '\xb1', '\xb1', '\xb1'}; // ▒
constexpr BoxGlyphs full_block{'\xdb', '\xdb', '\xdb', '\xdb', '\xdb', '\xdb'};   // █

const BoxGlyphs& glyphs_of(int style) {
    switch (style) {
        case 1: return double_line;
        case 2: return single_line;
        case 3: return medium_shade;
        default: return full_block;  // every other value, 0 and 5 included
    }
}

std::string edge(char left_corner, char run, char right_corner, int left, int right) {
    std::string row(static_cast<std::size_t>(right - left + 1), run);
    row.front() = left_corner;
    row.back() = right_corner;
    return row;
}

}  // namespace

void draw_box(Console& console, int top, int left, int bottom, int right, int style) {
    const BoxGlyphs& g = glyphs_of(style);
    console.move_cursor(top, left);
    console.write_text(edge(g.top_left, g.run, g.top_right, left, right));
    const std::string side(1, g.side);
    for (int row = top + 1; row < bottom; ++row) {
        console.move_cursor(row, left);
        console.write_text(side);
        console.move_cursor(row, right);
        console.write_text(side);
    }
    console.move_cursor(bottom, left);
    console.write_text(edge(g.bottom_left, g.run, g.bottom_right, left, right));
}

}  // namespace screen
