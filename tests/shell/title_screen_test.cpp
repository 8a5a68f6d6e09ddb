#include "shell/title_screen.h"

#include <gtest/gtest.h>

#include "screen/key_text.h"
#include "tests/shell/shell_fixture.h"

namespace {

using shell::Step;
using shell_test::ProgramFixture;
using test_support::function_key;

int first_glyph_colour(const screen::Console& console, const shell::BannerPart& part) {
    for (int c = 0; c < static_cast<int>(part.rows[0].size()); ++c)
        if (part.rows[0][c] != ' ') return console.cell(part.row, part.column + c).fg;
    return -1;
}

// The banner parts stay within their rows, start columns and widths, built only
// from the three block glyphs and the space.
TEST(TitleScreen, BannerPartsKeepTheirPlaces) {
    const struct { int row, column, widest; } places[] = {{5, 25, 33}, {9, 28, 26}, {13, 13, 56}};
    for (int i = 0; i < 3; ++i) {
        const shell::BannerPart& part = shell::banner_parts[i];
        EXPECT_EQ(part.row, places[i].row);
        EXPECT_EQ(part.column, places[i].column);
        std::size_t widest = 0;
        for (std::string_view row : part.rows) {
            widest = std::max(widest, row.size());
            for (char c : row) {
                const auto code = static_cast<unsigned char>(c);
                EXPECT_TRUE(code == 223 || code == 220 || code == 219 || code == 32) << "part " << i + 1;
            }
        }
        EXPECT_EQ(widest, static_cast<std::size_t>(places[i].widest)) << "part " << i + 1;
    }
}

// Each pass draws part 1, 2, 3 in the next three colours of 1-15, whatever keys
// are refused in between; every refused key beeps once.
TEST(TitleScreen, ColourCycleRunsOnThroughRefusedKeys) {
    ProgramFixture f;
    const std::string f1 = function_key(1);
    f.keys({"", "x", "", screen::enter_key, f1, "", "1", "", "", screen::escape_key, "", "m"});
    std::vector<std::array<int, 3>> seen;
    f.device.on_key = [&] {
        std::array<int, 3> colours{};
        for (int i = 0; i < 3; ++i) colours[i] = first_glyph_colour(f.program.console, shell::banner_parts[i]);
        seen.push_back(colours);
    };
    EXPECT_EQ(shell::start_program(f.program), Step::title_screen);
    EXPECT_EQ(shell::title_screen(f.program), Step::main_menu);
    ASSERT_EQ(seen.size(), 12u);
    for (std::size_t pass = 0; pass < seen.size(); ++pass)
        for (int part = 0; part < 3; ++part)
            EXPECT_EQ(seen[pass][part], static_cast<int>((3 * pass + part) % 15 + 1)) << pass << "/" << part;
    EXPECT_EQ(f.device.beeps(), 5);  // x, ENTER, F1, 1, ESC
}

// C and c choose the colour scheme and light cyan on blue with a blue border;
// M and m the monochrome scheme, leaving the colours as they were.
TEST(TitleScreen, MonitorChoiceFixesTheScheme) {
    const struct {
        const char* key;
        screen::ColourScheme scheme;
        int fg, bg, border;
    } cases[] = {
        {"c", screen::colour_scheme, 11, 1, 1},
        {"C", screen::colour_scheme, 11, 1, 1},
        {"m", screen::monochrome_scheme, 3, 0, 0},  // the last banner colour stays
        {"M", screen::monochrome_scheme, 3, 0, 0},
    };
    for (const auto& c : cases) {
        ProgramFixture f;
        f.keys({c.key});
        shell::start_program(f.program);
        EXPECT_EQ(shell::title_screen(f.program), Step::main_menu) << c.key;
        EXPECT_EQ(f.program.scheme, c.scheme) << c.key;
        EXPECT_EQ(f.program.console.fg(), c.fg) << c.key;
        EXPECT_EQ(f.program.console.bg(), c.bg) << c.key;
        EXPECT_EQ(f.program.console.border(), c.border) << c.key;
        EXPECT_EQ(f.device.beeps(), 0) << c.key;
    }
}

// The frame, the marks and the question are drawn once in their colours, and
// the banner never reaches them: column 69 of row 15 stays blank before "TM".
TEST(TitleScreen, FixedTextsAndFrame) {
    ProgramFixture f;
    f.keys({"", "", "M"});
    shell::start_program(f.program);
    shell::title_screen(f.program);
    const screen::Console& console = f.program.console;
    EXPECT_EQ(f.bytes(3).substr(29, 16), "VELTRIX PRESENTS");
    EXPECT_EQ(f.bytes(15).substr(68, 3), " TM");
    EXPECT_EQ(f.bytes(22).substr(69, 4), "vB.3");
    EXPECT_EQ(f.row(1), "╔" + [] { std::string s; for (int i = 0; i < 78; ++i) s += "═"; return s; }() + "╗");
    EXPECT_EQ(f.row(12).substr(0, 3), "║");
    EXPECT_EQ(f.row(24).substr(0, 3), "╚");
    EXPECT_EQ(f.program.console.row_bytes(24).substr(21, 38), " Enter monitor type:  C-color  M-mono ");
    for (int column = 22; column <= 59; ++column) {
        EXPECT_EQ(console.cell(24, column).fg, 0);
        EXPECT_EQ(console.cell(24, column).bg, 7);
    }
    for (auto [row, column] : {std::pair{3, 30}, {15, 70}, {22, 70}, {1, 1}, {24, 80}}) {
        EXPECT_EQ(console.cell(row, column).fg, 7) << row << "," << column;
        EXPECT_EQ(console.cell(row, column).bg, 0) << row << "," << column;
    }
    // Outside the banner parts the rows 4-16 hold only the frame and "TM".
    for (int row = 4; row <= 16; ++row) {
        const std::string bytes = console.row_bytes(row);
        for (int column = 2; column <= 79; ++column) {
            bool inside = false;
            for (const shell::BannerPart& part : shell::banner_parts)
                if (row >= part.row && row < part.row + 3 && column >= part.column &&
                    column < part.column + static_cast<int>(part.rows[row - part.row].size()))
                    inside = true;
            if (!inside && !(row == 15 && (column == 70 || column == 71))) {
                EXPECT_EQ(bytes[column - 1], ' ') << row << "," << column;
            }
        }
    }
}

}  // namespace
