#include "screen/field_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/key_text.h"
#include "tests/support/screen_checks.h"
#include "tests/support/time_limit.h"
#include "tests/support/virtual_device.h"

namespace {

using screen::Console;
using screen::FieldResult;
using test_support::cells_text;
using test_support::function_key;
using test_support::run_has_colours;
using test_support::ScriptExhausted;
using test_support::TimeLimit;
using test_support::VirtualDevice;

// Normal 11 on 1, field 7 on 4: every colour of the scheme is told apart, and
// from the 2 on 3 of the cells the editor must not touch.
constexpr screen::ColourScheme scheme = screen::colour_scheme;
constexpr int other_fg = 2, other_bg = 3;

const std::string bs = screen::backspace_key;
const std::string cr = screen::enter_key;
const std::string esc = screen::escape_key;
const std::string tab = screen::tab_key;
const std::string up = screen::extended_key(screen::scan::up);
const std::string left = screen::extended_key(screen::scan::left);
const std::string home = screen::extended_key(screen::scan::home);
const std::string del = screen::extended_key(screen::scan::del);
const std::string f1 = function_key(1), f2 = function_key(2);

// A mask the editor mishandles could loop over its literals without reading a
// key, where the scripted keyboard cannot stop it: each test has a limit.
constexpr std::chrono::seconds edit_limit{10};

// A cleared screen whose field row and row 25 are full of dots in the other colours.
void prepare(Console& console, int row) {
    console.set_colours(other_fg, other_bg);
    console.clear_screen();
    test_support::fill_row(console, row, '.', other_fg, other_bg);
    test_support::fill_row(console, 25, '.', other_fg, other_bg);
    console.set_colours(5, 6, 6);
}

// The cells of the field's row outside the field keep their dots and colours.
void expect_row_untouched_outside(const Console& console, int row, int column, int size, const std::string& label) {
    for (int c = 1; c <= screen::screen_columns; ++c) {
        if (c >= column && c < column + size) continue;
        EXPECT_EQ(console.cell(row, c).character, '.') << label << " column " << c;
        EXPECT_TRUE(run_has_colours(console, row, c, 1, other_fg, other_bg)) << label;
    }
}

// Every call writes the key legend at (25, 1) in the field colours; columns 73-80 are not written.
void expect_legend(const Console& console, const std::string& label) {
    EXPECT_EQ(cells_text(console, 25, 1, 72), screen::key_legend) << label;
    EXPECT_TRUE(run_has_colours(console, 25, 1, 72, scheme.field_fg, scheme.field_bg)) << label;
    EXPECT_EQ(cells_text(console, 25, 73, 8), "........") << label;
    EXPECT_TRUE(run_has_colours(console, 25, 73, 8, other_fg, other_bg)) << label;
}

struct FinishedEdit {
    const char* label;
    const char* mask;
    int row, column;
    std::vector<std::string> script;
    std::string text;
    int key_code;
    int beeps;
    std::string field;  // the field's cells after the call, UTF-8
};

// The text, key code, beeps and final field of whole edits: literals written
// and added by the editor, completion past the last position, ENTER, F1-F6,
// backspace over a literal, refused keys; the field is redrawn in the normal
// colours with blanks for the marks, except after F1, which leaves it as drawn.
TEST(EditField, FinishedEdits) {
    const TimeLimit limit{"EditField.FinishedEdits", edit_limit};
    const FinishedEdit cases[] = {
        {"completes at the fourth digit", "99-99", 5, 57, {"1", "2", "3", "4"}, "12-34", 0, 0, "12-34"},
        {"- . / are taken like digits", "99-99", 5, 57, {"-", ".", "/", "0"}, "-.-/0", 0, 0, "-.-/0"},
        {"letters, space , : refused at 9", "99-99", 5, 57, {"a", "A", " ", ",", ":", "1", "9", "8", "7"},
         "19-87", 0, 5, "19-87"},
        {"ENTER after 1 2 keeps the dash", "99-99", 5, 57, {"1", "2", cr}, "12-", 0, 0, "12-  "},
        {"ENTER after 1", "99-99", 5, 57, {"1", cr}, "1", 0, 0, "1    "},
        {"ENTER at once", "99-99", 5, 57, {cr}, "", 7, 0, "     "},
        {"F2 after 1 2", "99-99", 5, 57, {"1", "2", f2}, "12-", 2, 0, "12-  "},
        {"F3", "99-99", 5, 57, {"1", function_key(3)}, "1", 3, 0, "1    "},
        {"F4", "99-99", 5, 57, {"1", function_key(4)}, "1", 4, 0, "1    "},
        {"F5", "99-99", 5, 57, {function_key(5)}, "", 5, 0, "     "},
        {"F6", "99-99", 5, 57, {"1", "2", "3", function_key(6)}, "12-3", 6, 0, "12-3 "},
        {"backspace over the dash takes the 2", "99-99", 5, 57, {"1", "2", bs, f2}, "1", 2, 0, "1    "},
        {"7 after backspace over the dash", "99-99", 5, 57, {"1", "2", bs, "7", cr}, "17-", 0, 0, "17-  "},
        {"character 29 backs up like Backspace", "99-99", 5, 57, {"1", "2", "\x1d", f2}, "1", 2, 0, "1    "},
        {"two backspaces back to the dash and over it", "99-99", 5, 57, {"1", "2", "3", bs, bs, "5", "6", "7"},
         "15-67", 0, 0, "15-67"},
        {"second backspace at position 1 beeps", "99-99", 5, 57, {"1", bs, bs, cr}, "", 7, 1, "     "},
        {"backspace at the start beeps", "99-99", 5, 57, {bs, "4", "2", "4", "2"}, "42-42", 0, 1, "42-42"},
        {"F1 leaves the field as drawn", "99-99", 5, 57, {"1", f1}, "1", 1, 0, "1░-░░"},
        {"F1 at once keeps the empty text", "99-99", 5, 57, {f1}, "", 1, 0, "░░-░░"},
        {"F1 after a backspace keeps the mark", "99-99", 5, 57, {"1", "2", bs, f1}, "1", 1, 0, "1█░░░"},
        {"Escape, Tab, extended keys and 8-bit keys only beep at 9", "99-99", 5, 57,
         {esc, tab, up, left, home, del, function_key(7), function_key(8), function_key(9), function_key(10),
          function_key(11), "\n", "\x7f", "\x80", "\x5b", cr},
         "", 7, 15, "     "},
        {"six letters and ENTER", "XXXXXXXXXXXX", 10, 47, {"b", "u", "d", "g", "e", "t", cr}, "BUDGET", 0, 0,
         "BUDGET      "},
        {"twelve characters complete the name", "XXXXXXXXXXXX", 10, 47,
         {"b", "a", "l", "a", "n", "c", "e", ".", "r", "e", "p", "s"}, "BALANCE.REPS", 0, 0, "BALANCE.REPS"},
        {"X takes space, 91 as ; and 96 as @", "XXXXXXXXXXXX", 10, 47, {" ", "\x5b", "\x60", "a", "Z", "0", cr},
         " ;@AZ0", 0, 0, " ;@AZ0      "},
        {"keys refused at X", "XXXXXXXXXXXX", 10, 47,
         {esc, tab, up, function_key(7), function_key(10), "\x7b", "\x7e", "\x7f", "\xc8", "\xff", "\x01", cr}, "", 7,
         11, "            "},
        {"X: y gives Y", "X", 9, 55, {"y"}, "Y", 0, 0, "Y"},
        {"X: 123 refused", "X", 9, 55, {"\x7b", "m"}, "M", 0, 1, "M"},
        {"X: ENTER at once", "X", 9, 55, {cr}, "", 7, 0, " "},
        {"X: F2 at once", "X", 9, 55, {f2}, "", 2, 0, " "},
        {"trailing literal completes the field", "XX.", 3, 1, {"a", "b"}, "AB.", 0, 0, "AB."},
        {"leading literal is the text before any key", "$99", 3, 10, {cr}, "$", 0, 0, "$  "},
        {"backspace at position 2 of a leading literal beeps", "$99", 3, 10, {bs, "1", "2"}, "$12", 0, 1, "$12"},
        {"back to the leading literal and no further", "$99", 3, 10, {"1", bs, bs, cr}, "$", 0, 1, "$  "},
        {"F1 at once after a leading literal", "$99", 3, 10, {f1}, "$", 1, 0, "$░░"},
        {"literals side by side are written together", "9--9", 7, 20, {"1", "2"}, "1--2", 0, 0, "1--2"},
        {"backspace backs over the whole run of literals", "9--9", 7, 20, {"1", bs, "3", "4"}, "3--4", 0, 0,
         "3--4"},
        {"a leading pair of literals", "--9", 7, 20, {bs, cr}, "--", 0, 1, "-- "},
        {"no editable position reads no key", "--", 7, 20, {}, "--", 0, 0, "--"},
        {"the empty mask", "", 7, 20, {}, "", 7, 0, ""},
    };
    for (const FinishedEdit& c : cases) {
        VirtualDevice device{c.script};
        Console console{device};
        prepare(console, c.row);
        const int size = static_cast<int>(std::string(c.mask).size());

        const FieldResult result = screen::edit_field(console, scheme, c.mask, c.row, c.column);

        EXPECT_EQ(result.text, c.text) << c.label;
        EXPECT_EQ(result.key_code, c.key_code) << c.label;
        EXPECT_EQ(device.beeps(), c.beeps) << c.label;
        EXPECT_EQ(device.keys_left(), 0u) << c.label;
        EXPECT_EQ(cells_text(console, c.row, c.column, size), c.field) << c.label;
        if (c.key_code == 1)
            EXPECT_TRUE(run_has_colours(console, c.row, c.column, size, scheme.field_fg, scheme.field_bg)) << c.label;
        else
            EXPECT_TRUE(run_has_colours(console, c.row, c.column, size, scheme.normal_fg, scheme.normal_bg))
                << c.label;
        expect_row_untouched_outside(console, c.row, c.column, size, c.label);
        expect_legend(console, c.label);
        EXPECT_EQ(console.fg(), scheme.normal_fg) << c.label;
        EXPECT_EQ(console.bg(), scheme.normal_bg) << c.label;
        EXPECT_EQ(console.border(), scheme.normal_bg) << c.label;
    }
}

struct EditInProgress {
    const char* label;
    const char* mask;
    int row, column;
    std::vector<std::string> script;  // the edit is caught waiting for the key after these
    std::string field;                // the field's cells while it waits, UTF-8
    int cursor_column;                // the cell of the current position
    int beeps;
};

// While the edit waits for a key the field is in the field colours: "░" on
// empty positions, "█" on the current position after a backspace, the
// characters typed and the literals written; the cursor is on the current position.
TEST(EditField, FieldWhileEditing) {
    const TimeLimit limit{"EditField.FieldWhileEditing", edit_limit};
    const EditInProgress cases[] = {
        {"empty field", "99-99", 5, 57, {}, "░░-░░", 57, 0},
        {"1 2 write the dash", "99-99", 5, 57, {"1", "2"}, "12-░░", 60, 0},
        {"backspace over the dash", "99-99", 5, 57, {"1", "2", bs}, "1█░░░", 58, 0},
        {"7 after it writes the dash again", "99-99", 5, 57, {"1", "2", bs, "7"}, "17-░░", 60, 0},
        {"backspace after 1 alone", "99-99", 5, 57, {"1", bs}, "█░-░░", 57, 0},
        {"second backspace beeps", "99-99", 5, 57, {"1", bs, bs}, "█░-░░", 57, 1},
        {"backspace at position 5", "99-99", 5, 57, {"1", "2", "3", bs}, "12-█░", 60, 0},
        {"a refused key changes nothing", "99-99", 5, 57, {"1", "x"}, "1░-░░", 58, 1},
        {"typing forward after a backspace", "XXXXXXXXXXXX", 10, 47, {"a", "b", "c", bs, bs, "d"},
         "AD░░░░░░░░░░", 49, 0},
        {"leading literal", "$99", 3, 10, {}, "$░░", 11, 0},
        {"leading literal after two backspaces", "$99", 3, 10, {"1", bs, bs}, "$█░", 11, 1},
        {"run of literals backed over", "9--9", 7, 20, {"1", bs}, "█░░░", 20, 0},
    };
    for (const EditInProgress& c : cases) {
        VirtualDevice device{c.script};
        Console console{device};
        prepare(console, c.row);
        const int size = static_cast<int>(std::string(c.mask).size());

        EXPECT_THROW(screen::edit_field(console, scheme, c.mask, c.row, c.column), ScriptExhausted) << c.label;

        EXPECT_EQ(cells_text(console, c.row, c.column, size), c.field) << c.label;
        EXPECT_TRUE(run_has_colours(console, c.row, c.column, size, scheme.field_fg, scheme.field_bg)) << c.label;
        EXPECT_EQ(console.cursor_row(), c.row) << c.label;
        EXPECT_EQ(console.cursor_column(), c.cursor_column) << c.label;
        EXPECT_EQ(device.beeps(), c.beeps) << c.label;
        expect_row_untouched_outside(console, c.row, c.column, size, c.label);
        expect_legend(console, c.label);
        EXPECT_EQ(console.fg(), scheme.field_fg) << c.label;
        EXPECT_EQ(console.bg(), scheme.field_bg) << c.label;
        EXPECT_EQ(console.border(), scheme.normal_bg) << c.label;
    }
}

// Each call starts empty at position 1 and writes the legend again, even over
// a legend that is still there.
TEST(EditField, NothingCarriesOverBetweenCalls) {
    const TimeLimit limit{"EditField.NothingCarriesOverBetweenCalls", edit_limit};
    VirtualDevice device{test_support::keys("1", "2", f2, "3", "4", "5", "6")};
    Console console{device};
    prepare(console, 5);
    EXPECT_EQ(screen::edit_field(console, scheme, "99-99", 5, 57), (FieldResult{"12-", 2}));
    console.set_colours(other_fg, other_bg);
    console.move_cursor(25, 6);
    console.write_text("xx");
    EXPECT_EQ(screen::edit_field(console, scheme, "99-99", 5, 57), (FieldResult{"34-56", 0}));
    expect_legend(console, "second call");
}

}  // namespace

namespace {

// Records what each present shows of one cell.
class CellWatcher : public test_support::VirtualDevice {
public:
    CellWatcher(std::vector<std::string> keys, int row, int column)
        : VirtualDevice(std::move(keys)), row_(row), column_(column) {}
    void present(const screen::Console& console, bool urgent) override {
        VirtualDevice::present(console, urgent);
        shown.push_back(console.cell(row_, column_));
    }
    std::vector<screen::Cell> shown;

private:
    int row_, column_;
};

// The key that completes a field is shown, in the normal colours, before the
// editor returns: the mode letter is on the screen before the report runs.
TEST(FieldEditor, TheKeyThatEndsTheFieldIsShownBeforeItReturns) {
    const TimeLimit limit{"FieldEditor.TheKeyThatEndsTheFieldIsShownBeforeItReturns", edit_limit};
    for (const std::string& key : {std::string("m"), std::string("y")}) {
        CellWatcher device{test_support::keys(key), 9, 55};
        screen::Console console{device};
        const screen::FieldResult result = screen::edit_field(console, screen::colour_scheme, "X", 9, 55);
        ASSERT_EQ(result.key_code, 0);
        ASSERT_FALSE(device.shown.empty());
        const screen::Cell last = device.shown.back();
        EXPECT_EQ(last.character, static_cast<unsigned char>(result.text[0])) << key;
        EXPECT_EQ(last.fg, screen::colour_scheme.normal_fg) << key;
        EXPECT_EQ(last.bg, screen::colour_scheme.normal_bg) << key;
    }
}

}  // namespace
