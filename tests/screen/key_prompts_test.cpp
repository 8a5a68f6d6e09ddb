#include "screen/key_prompts.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "screen/key_text.h"
#include "tests/support/screen_checks.h"
#include "tests/support/virtual_device.h"

namespace {

using screen::Console;
using test_support::cells_text;
using test_support::function_key;
using test_support::run_has_colours;
using test_support::VirtualDevice;

const std::string up_key = screen::extended_key(screen::scan::up);

std::array<std::string, screen::screen_rows> snapshot(const Console& console) {
    std::array<std::string, screen::screen_rows> rows;
    for (int row = 1; row <= screen::screen_rows; ++row) rows[row - 1] = console.row_bytes(row);
    return rows;
}

// read_menu_key folds to upper case and returns only space to "Z"; every other
// key, extended keys included, beeps and is waited past; nothing is shown.
TEST(ReadMenuKey, FoldsAndRefusesOutsideSpaceToZ) {
    const struct {
        std::vector<std::string> script;
        char expected;
        int beeps;
    } cases[] = {
        {{"p"}, 'P', 0},
        {{"Q"}, 'Q', 0},
        {{"!"}, '!', 0},
        {{" "}, ' ', 0},
        {{"1"}, '1', 0},
        {{"\x5b"}, ';', 0},  // code 91
        {{"\x60"}, '@', 0},  // code 96
        {{screen::enter_key, "p"}, 'P', 1},
        {{"\x7b", "q"}, 'Q', 1},  // code 123 folds to 91, still above "Z"
        {{screen::escape_key, screen::tab_key, screen::backspace_key, "\x7f", "\x80", "\xff", "z"}, 'Z', 6},
        {{function_key(1), up_key, "x"}, 'X', 2},
    };
    for (const auto& c : cases) {
        VirtualDevice device{c.script};
        Console console{device};
        console.clear_screen();
        const auto before = snapshot(console);
        EXPECT_EQ(screen::read_menu_key(console), c.expected) << c.expected;
        EXPECT_EQ(device.beeps(), c.beeps) << c.expected;
        EXPECT_EQ(device.keys_left(), 0u) << c.expected;
        EXPECT_EQ(snapshot(console), before) << c.expected;
    }
}

// A device that checks the prompt is on the screen whenever a key is read, and
// then scribbles over rows 24 and 25, so a prompt written only once is caught.
class PromptWatchingDevice : public VirtualDevice {
public:
    using VirtualDevice::VirtualDevice;
    Console* console = nullptr;
    int reads = 0;
    int reads_with_prompt = 0;

    std::string wait_key() override {
        ++reads;
        if (console->row_text(25).substr(0, 79) == std::string(79, ' ') &&
            console->row_text(24).substr(28, 24) == "Press ENTER to continue.")
            ++reads_with_prompt;
        test_support::fill_row(*console, 24, '#', 2, 3);
        console->move_cursor(25, 1);
        console->write_text(std::string(79, '#'));
        return VirtualDevice::wait_key();
    }
};

// wait_for_enter returns only at ENTER; every other key beeps, and row 25 is
// blanked and the prompt rewritten before each key is read.
TEST(WaitForEnter, BeepsAndRewritesUntilEnter) {
    const struct {
        std::vector<std::string> script;
        int beeps;
    } cases[] = {
        {{screen::enter_key}, 0},
        {{"x", "y", screen::enter_key}, 2},
        {{screen::escape_key, function_key(1), up_key, " ", "\n", screen::enter_key}, 5},
    };
    for (const auto& c : cases) {
        PromptWatchingDevice device{c.script};
        Console console{device};
        device.console = &console;
        console.clear_screen();
        screen::wait_for_enter(console);
        EXPECT_EQ(device.beeps(), c.beeps);
        EXPECT_EQ(device.keys_left(), 0u);
        EXPECT_EQ(device.reads, c.beeps + 1);
        EXPECT_EQ(device.reads_with_prompt, device.reads);
    }
}

// Ctrl-C is a key like any other at the prompt, unless the screen has no
// other way out: then it leaves the program, and nothing is read after it.
TEST(WaitForEnter, CtrlCLeavesOnlyWhereAsked) {
    {
        VirtualDevice device{test_support::keys(screen::ctrl_c_key, screen::enter_key)};
        Console console{device};
        screen::wait_for_enter(console);
        EXPECT_EQ(device.beeps(), 1);
    }
    VirtualDevice device{test_support::keys("x", screen::ctrl_c_key, screen::enter_key)};
    Console console{device};
    EXPECT_THROW(screen::wait_for_enter(console, screen::CtrlC::leaves), screen::LeaveProgram);
    EXPECT_EQ(device.beeps(), 1);
    EXPECT_EQ(device.keys_left(), 1u);
}

// After wait_for_enter columns 1-79 of row 25 are blank in the current colours,
// the key legend included; column 80 keeps what it held; the prompt fills
// columns 29-52 of row 24 and the keys are not shown.
TEST(WaitForEnter, BlanksRow25ButColumn80) {
    VirtualDevice device{test_support::keys("q", screen::enter_key)};
    Console console{device};
    console.clear_screen();
    test_support::fill_row(console, 25, 'L', 0, 7);
    test_support::fill_row(console, 24, '.', 0, 7);
    console.set_colours(11, 1);
    screen::wait_for_enter(console);
    EXPECT_EQ(cells_text(console, 25, 1, 80), std::string(79, ' ') + "L");
    EXPECT_TRUE(run_has_colours(console, 25, 1, 79, 11, 1));
    EXPECT_TRUE(run_has_colours(console, 25, 80, 1, 0, 7));
    EXPECT_EQ(console.row_text(24), std::string(28, '.') + "Press ENTER to continue." + std::string(28, '.'));
    EXPECT_TRUE(run_has_colours(console, 24, 29, 24, 11, 1));
    EXPECT_TRUE(run_has_colours(console, 24, 28, 1, 0, 7));
    EXPECT_TRUE(run_has_colours(console, 24, 53, 1, 0, 7));
    EXPECT_EQ(console.fg(), 11);
    EXPECT_EQ(console.bg(), 1);
}

const std::string quit_prompt = "                           Press ENTER to conclude program";

// read_line echoes what is typed behind the prompt, takes back the last
// character on Backspace, passes over extended and control keys, stops taking
// characters at column 80, and returns what was typed at ENTER.
TEST(ReadLine, EchoesAndEditsUntilEnter) {
    const std::string bs = screen::backspace_key;
    const std::string cr = screen::enter_key;
    const struct {
        std::vector<std::string> script;
        std::string typed;  // the result, and what stands from column 59 on
        int cursor_column;
    } cases[] = {
        {{cr}, "", 59},
        {{"y", "e", "s", cr}, "yes", 62},
        {{"a", "b", bs, "c", cr}, "ac", 61},
        {{"a", bs, bs, bs, cr}, "", 59},
        {{bs, "n", "o", cr}, "no", 61},
        {{screen::escape_key, screen::tab_key, function_key(1), up_key, "\x01", "\x7f", "k", cr}, "k", 60},
        {{"\x82", "!", cr}, "\x82!", 61},
        {{std::vector<std::string>(25, "w")}, std::string(21, 'w'), 80},  // the script runs on below
        {{"abc"}, "", 59},  // one key text of three characters is no key of this prompt
    };
    for (const auto& c : cases) {
        std::vector<std::string> script = c.script;
        if (script.back() != cr) script.push_back(cr);
        VirtualDevice device{script};
        Console console{device};
        console.clear_screen();
        console.move_cursor(1, 1);
        console.write_text(quit_prompt);
        const std::string label = values::cp437_to_utf8(c.typed);
        EXPECT_EQ(screen::read_line(console), c.typed) << label;
        const std::string shown = quit_prompt + c.typed + std::string(80 - 58 - c.typed.size(), ' ');
        EXPECT_EQ(console.row_bytes(1), shown) << label;
        EXPECT_EQ(console.row_text(2), std::string(80, ' ')) << label;
        EXPECT_EQ(console.cursor_row(), 1) << label;
        EXPECT_EQ(console.cursor_column(), c.cursor_column) << label;
        EXPECT_EQ(device.beeps(), 0) << label;
        EXPECT_EQ(device.keys_left(), 0u) << label;
    }
}

// Backspace after a full row takes back the character in column 79 and the
// line can be typed again from there.
TEST(ReadLine, BackspaceAtTheEndOfTheRow) {
    std::vector<std::string> script(30, "w");
    script.insert(script.end(), {screen::backspace_key, "e", "f", screen::enter_key});
    VirtualDevice device{script};
    Console console{device};
    console.clear_screen();
    console.move_cursor(1, 1);
    console.write_text(quit_prompt);
    EXPECT_EQ(screen::read_line(console), std::string(20, 'w') + "e");
    EXPECT_EQ(console.row_bytes(1), quit_prompt + std::string(20, 'w') + "e ");
}

}  // namespace
