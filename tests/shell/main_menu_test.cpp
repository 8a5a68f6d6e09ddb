#include "shell/main_menu.h"

#include <gtest/gtest.h>

#include "screen/key_text.h"
#include "tests/shell/shell_fixture.h"

namespace {

using shell::Step;
using shell_test::ProgramFixture;

std::string repeat(const std::string& glyph, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += glyph;
    return s;
}

// P, ! and Q choose, folded to upper case; any other printable key beeps in the
// menu, a control key beeps inside the key prompt; neither changes the screen.
TEST(MainMenu, KeysChooseTheNextStep) {
    const struct {
        std::vector<std::string> keys;
        Step next;
        int beeps;
    } cases[] = {
        {{"P"}, Step::report_dialog, 0},
        {{"p"}, Step::report_dialog, 0},
        {{"!"}, Step::print_instructions, 0},
        {{"Q"}, Step::quit_program, 0},
        {{"q"}, Step::quit_program, 0},
        {{"1", "Q"}, Step::quit_program, 1},
        {{screen::escape_key, screen::enter_key, "q"}, Step::quit_program, 2},
        {{"x", "Z", " ", "p"}, Step::report_dialog, 3},
        {{test_support::function_key(1), "!"}, Step::print_instructions, 1},
    };
    for (const auto& c : cases) {
        ProgramFixture f;
        f.keys(c.keys);
        std::vector<std::string> screens;
        f.device.on_key = [&] {
            std::string all;
            for (int r = 1; r <= 25; ++r) all += f.row(r);
            screens.push_back(all);
        };
        EXPECT_EQ(shell::main_menu(f.program), c.next) << c.keys.front();
        EXPECT_EQ(f.device.beeps(), c.beeps) << c.keys.front();
        for (const std::string& s : screens) EXPECT_EQ(s, screens.front()) << c.keys.front();
    }
}

// Every entry arms the general trap, closes every file, ends a printout that a
// failure left on, holds byte 18 for the next printout and draws the six
// boxes, the centred title, the keys and their labels afresh in the normal
// colours, with nothing of the previous screen left.
TEST(MainMenu, EntryDrawsTheWholeMenu) {
    for (const screen::ColourScheme& scheme : {screen::colour_scheme, screen::monochrome_scheme}) {
        ProgramFixture f;
        f.program.scheme = scheme;
        f.dir.write("INSTRUCT.DOC", "line\r\n");
        f.program.document.open("INSTRUCT.DOC", 1);
        f.program.trap = shell::instruction_trap();
        f.program.console.move_cursor(18, 5);
        f.program.console.write_text("left over from the last screen");
        f.program.printer.begin_printout();
        f.keys({"Q"});
        shell::main_menu(f.program);

        EXPECT_EQ(f.program.trap, shell::general_trap());
        EXPECT_FALSE(f.program.document.is_open());
        EXPECT_FALSE(f.printer.in_printout);
        EXPECT_EQ(f.printer.attempts, 0);
        EXPECT_EQ(f.program.printer.held_bytes(), "\x12");
        EXPECT_EQ(f.row(1), "╔" + repeat("═", 78) + "╗");
        EXPECT_EQ(f.row(2), "║" + std::string(25, ' ') + "QUORVEL REPORT SYSTEM  vB.3" + std::string(26, ' ') + "║");
        EXPECT_EQ(f.row(3), "╚" + repeat("═", 78) + "╝");
        EXPECT_EQ(f.row(4), "┌" + repeat("─", 78) + "┐");
        EXPECT_EQ(f.row(21), "└" + repeat("─", 78) + "┘");
        EXPECT_EQ(f.row(22), repeat("▒", 80));
        EXPECT_EQ(f.row(23), "▒" + std::string(78, ' ') + "▒");
        EXPECT_EQ(f.row(24), repeat("▒", 80));
        EXPECT_EQ(f.row(8), "│" + std::string(28, ' ') + "╔═══╗" + std::string(45, ' ') + "│");
        const struct { int row; const char* key; const char* label; } entries[] = {
            {9, "P", "Print report"}, {12, "!", "Print instructions"}, {15, "Q", "QUIT"}};
        for (const auto& e : entries) {
            std::string expected = "│" + std::string(28, ' ') + "║ " + e.key + " ║     " + e.label;
            std::string row = f.row(e.row);
            EXPECT_EQ(row.substr(0, expected.size()), expected);
        }
        EXPECT_EQ(f.row(18), "│" + std::string(78, ' ') + "│");
        for (int r = 1; r <= 24; ++r)
            for (int c = 1; c <= 80; ++c) {
                ASSERT_EQ(f.program.console.cell(r, c).fg, scheme.normal_fg) << r << "," << c;
                ASSERT_EQ(f.program.console.cell(r, c).bg, scheme.normal_bg) << r << "," << c;
            }
    }
}

// Q shows the quit prompt at (1, 1); whatever is typed before ENTER is ignored
// and the program ends with status 0.
TEST(MainMenu, QuitEndsAfterEnter) {
    ProgramFixture f;
    f.keys({"Q", "b", "y", "e", screen::enter_key});
    EXPECT_EQ(shell::run_steps(f.program, Step::main_menu), 0);
    EXPECT_EQ(f.row(1).substr(0, 61), std::string(27, ' ') + "Press ENTER to conclude programbye");
    EXPECT_EQ(f.device.keys_left(), 0u);
    EXPECT_EQ(f.printer.attempts, 0);  // the menu's byte waits for a printout that never comes
}

// A printer that refuses every byte no longer keeps the menu from being used:
// its byte 18 waits for the next printout, and the report on that printer
// ends on the general error screen and then at the menu.
TEST(MainMenu, ARefusingPrinterLeavesTheMenuUsable) {
    ProgramFixture f;
    f.dir.write("11-11.ACC", "");
    f.dir.write("A.REP", "PTX,A\r\n");
    f.printer.refusals = 1000;
    std::vector<std::string> rows_2;
    f.device.on_key = [&] { rows_2.push_back(f.row(2)); };
    f.keys({"P", "1", "1", "1", "1", "A", screen::enter_key, "M", screen::enter_key, "Q", screen::enter_key});
    EXPECT_EQ(shell::run_steps(f.program, Step::main_menu), 0);
    EXPECT_EQ(f.printer.attempts, 1);
    EXPECT_EQ(f.device.beeps(), 3);
    ASSERT_GE(rows_2.size(), 3u);
    EXPECT_NE(rows_2.front().find("QUORVEL REPORT SYSTEM"), std::string::npos);
    EXPECT_EQ(rows_2[rows_2.size() - 3].substr(0, 29), "Error 27  has occurred in 551");
    EXPECT_NE(rows_2[rows_2.size() - 2].find("QUORVEL REPORT SYSTEM"), std::string::npos);
}

}  // namespace
