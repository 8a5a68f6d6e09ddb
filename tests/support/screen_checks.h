#pragma once
// Reading runs of cells from the console model in tests: their glyphs as UTF-8,
// their colours, and a check that a run stands in one pair of colours.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "screen/console.h"
#include "values/cp437.h"

namespace test_support {

// The glyphs of `count` cells from (row, column), as UTF-8.
inline std::string cells_text(const screen::Console& console, int row, int column, int count) {
    return values::cp437_to_utf8(console.row_bytes(row).substr(column - 1, count));
}

// `count` copies of a UTF-8 glyph, for building expected rows.
inline std::string repeat(std::string_view glyph, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += glyph;
    return out;
}

// Passes when every one of `count` cells from (row, column) has foreground
// `fg` on background `bg`; otherwise names the first cell that does not.
inline testing::AssertionResult run_has_colours(const screen::Console& console, int row, int column, int count,
                                                int fg, int bg) {
    for (int c = column; c < column + count; ++c) {
        const screen::Cell& cell = console.cell(row, c);
        if (cell.fg != fg || cell.bg != bg)
            return testing::AssertionFailure() << "cell (" << row << ", " << c << ") has colours " << int(cell.fg)
                                               << " on " << int(cell.bg) << ", not " << fg << " on " << bg;
    }
    return testing::AssertionSuccess();
}

// Fills every cell of a row with one character in the given colours, leaving
// the current colours and the cursor as they were.
inline void fill_row(screen::Console& console, int row, char character, int fg, int bg) {
    const int old_fg = console.fg(), old_bg = console.bg();
    const int old_row = console.cursor_row(), old_column = console.cursor_column();
    console.set_colours(fg, bg);
    console.move_cursor(row, 1);
    console.write_text(std::string(screen::screen_columns, character));
    console.set_colours(old_fg, old_bg);
    console.move_cursor(old_row, old_column);
}

}  // namespace test_support
