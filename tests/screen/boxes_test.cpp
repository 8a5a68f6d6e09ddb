#include "screen/boxes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/screen_checks.h"
#include "tests/support/virtual_device.h"

namespace {

using screen::Console;
using test_support::cells_text;
using test_support::repeat;
using test_support::run_has_colours;
using test_support::VirtualDevice;

// A screen of dots in colours 2 on 3, so every cell a box writes stands out.
void fill_with_dots(Console& console) {
    for (int row = 1; row <= screen::screen_rows; ++row) test_support::fill_row(console, row, '.', 2, 3);
}

// The expected row text: dots, with `drawn` laid over from column `left` on.
std::string over_dots(int left, const std::string& drawn_utf8) {
    const std::string bytes = values::utf8_to_cp437(drawn_utf8);
    std::string row(screen::screen_columns, '.');
    row.replace(left - 1, bytes.size(), bytes);
    return values::cp437_to_utf8(row);
}

struct BoxCase {
    int top, left, bottom, right, style;
    std::vector<std::pair<int, std::string>> rows;  // row number, text from `left` on over the dots
};

// A box writes its outline in the current colours and nothing else: the rows
// it crosses keep every other cell, including the text inside it.
TEST(DrawBox, OutlinesTheFrameAndNothingElse) {
    const std::string side_80 = "║" + repeat(".", 78) + "║";
    const BoxCase cases[] = {
        {1, 1, 3, 80, 1, {{1, "╔" + repeat("═", 78) + "╗"}, {2, side_80}, {3, "╚" + repeat("═", 78) + "╝"}}},
        {8, 30, 10, 34, 1, {{8, "╔═══╗"}, {9, "║...║"}, {10, "╚═══╝"}}},
        {22, 1, 24, 80, 3, {{22, repeat("▒", 80)}, {23, "▒" + repeat(".", 78) + "▒"}, {24, repeat("▒", 80)}}},
        {4, 1, 21, 80, 2, {{4, "┌" + repeat("─", 78) + "┐"}, {5, "│" + repeat(".", 78) + "│"},
                           {13, "│" + repeat(".", 78) + "│"}, {20, "│" + repeat(".", 78) + "│"},
                           {21, "└" + repeat("─", 78) + "┘"}}},
        {1, 1, 24, 80, 1, {{1, "╔" + repeat("═", 78) + "╗"}, {23, side_80}, {24, "╚" + repeat("═", 78) + "╝"}}},
        {2, 2, 4, 6, 4, {{2, "█████"}, {3, "█...█"}, {4, "█████"}}},
        {2, 2, 4, 6, 0, {{2, "█████"}, {3, "█...█"}, {4, "█████"}}},
        {2, 2, 4, 6, 5, {{2, "█████"}, {3, "█...█"}, {4, "█████"}}},
        {2, 2, 4, 6, -1, {{2, "█████"}, {3, "█...█"}, {4, "█████"}}},
        {6, 10, 7, 20, 2, {{6, "┌" + repeat("─", 9) + "┐"}, {7, "└" + repeat("─", 9) + "┘"}}},  // no side rows
        {6, 10, 9, 11, 1, {{6, "╔╗"}, {7, "║║"}, {8, "║║"}, {9, "╚╝"}}},  // corners side by side
        {6, 10, 7, 11, 3, {{6, "▒▒"}, {7, "▒▒"}}},
    };
    for (const BoxCase& c : cases) {
        const std::string label = "box (" + std::to_string(c.top) + ", " + std::to_string(c.left) + ", " +
                                  std::to_string(c.bottom) + ", " + std::to_string(c.right) + ", " +
                                  std::to_string(c.style) + ")";
        VirtualDevice device;
        Console console{device};
        fill_with_dots(console);
        console.set_colours(11, 1);
        screen::draw_box(console, c.top, c.left, c.bottom, c.right, c.style);

        for (const auto& [row, drawn] : c.rows) EXPECT_EQ(console.row_text(row), over_dots(c.left, drawn)) << label;
        for (int row = 1; row <= screen::screen_rows; ++row) {
            if (row < c.top || row > c.bottom) {
                EXPECT_EQ(console.row_text(row), repeat(".", 80)) << label << " row " << row;
                continue;
            }
            // The outline is in the current colours, everything else keeps its own.
            const bool edge = row == c.top || row == c.bottom;
            for (int column = 1; column <= screen::screen_columns; ++column) {
                const bool outline = column >= c.left && column <= c.right && (edge || column == c.left || column == c.right);
                EXPECT_TRUE(run_has_colours(console, row, column, 1, outline ? 11 : 2, outline ? 1 : 3)) << label;
            }
        }
        EXPECT_EQ(console.fg(), 11) << label;
        EXPECT_EQ(console.bg(), 1) << label;
    }
}

// The cursor is left right behind the bottom-right corner, the last cell written.
TEST(DrawBox, LeavesTheCursorBehindTheBottomRow) {
    VirtualDevice device;
    Console console{device};
    console.clear_screen();
    screen::draw_box(console, 8, 30, 10, 34, 1);
    EXPECT_EQ(console.cursor_row(), 10);
    EXPECT_EQ(console.cursor_column(), 35);
    // Behind column 80 the next write continues on the row below, scrolling nothing.
    screen::draw_box(console, 1, 1, 3, 80, 2);
    console.write_text("x");
    EXPECT_EQ(cells_text(console, 4, 1, 2), "x ");
    EXPECT_EQ(cells_text(console, 1, 1, 2), "┌─");
}

}  // namespace
