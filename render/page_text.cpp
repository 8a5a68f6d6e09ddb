/*
 * Lays the strikes of a page out on a grid of character cells, then writes the grid line by line
 * as UTF-8.
 */
#include "render/page_text.h"

#include <array>

#include "values/cp437.h"

namespace render {

std::string page_text(const Page& page) {
    // Zero marks an empty cell: no strike ever holds code 0.
    std::array<std::array<unsigned char, max_columns>, lines_per_page> cells{};
    std::array<int, lines_per_page> widths{};
    int lines = 0;
    for (const Strike& strike : page.strikes) {
        // Line and column must lie within the grid's lines_per_page and max_columns.
        cells[strike.line][strike.column] = strike.code;
        // A strike in column 4 makes the width 5, and unstruck cells before it become spaces.
        if (strike.column + 1 > widths[strike.line]) widths[strike.line] = strike.column + 1;
        if (strike.line + 1 > lines) lines = strike.line + 1;
    }
    std::string text;
    for (int line = 0; line < lines; ++line) {
        for (int column = 0; column < widths[line]; ++column) {
            const unsigned char code = cells[line][column];
            if (code == 0) {
                text += ' ';
            } else if (code < 128) {
                text += static_cast<char>(code);
            } else {
                values::append_utf8(text, values::cp437_to_unicode(code));
            }
        }
        // Blank lines between printed ones keep their newline; a page without strikes gives an
        // empty string.
        text += '\n';
    }
    return text;
}

}  // namespace render
