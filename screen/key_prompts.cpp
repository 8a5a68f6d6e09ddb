#include "screen/key_prompts.h"

#include <string>
#include <string_view>

#include "screen/key_text.h"

namespace screen {

namespace {

constexpr std::string_view continue_prompt = "Press ENTER to continue.";
constexpr unsigned char carriage_return = 13;
constexpr unsigned char backspace = 8;
constexpr unsigned char ctrl_c = 3;

}  // namespace

// Folding turns a-z into A-Z and codes 91-96 into ";" through "@"; whatever is
// still outside space to "Z" (control keys, 123-255, extended keys) beeps.
char read_menu_key(Console& console) {
    for (;;) {
        const std::string key = to_upper_key(std::string(1, static_cast<char>(console.read_key())));
        const unsigned char folded = static_cast<unsigned char>(key[0]);
        if (folded >= ' ' && folded <= 'Z') return static_cast<char>(folded);
        console.beep();
    }
}

// Row 25 gets 79 spaces, not 80, so the bottom-right cell keeps what it held.
void wait_for_enter(Console& console, CtrlC ctrl_c_does) {
    for (;;) {
        console.move_cursor(25, 1);
        console.write_text(std::string(79, ' '));
        console.move_cursor(24, 29);
        console.write_text(continue_prompt);
        const unsigned char key = console.read_key();
        if (key == carriage_return) return;
        if (key == ctrl_c && ctrl_c_does == CtrlC::leaves) throw LeaveProgram{};
        console.beep();
    }
}

// The line stays on the cursor's row: characters are taken while the cursor is
// left of column 80, so the cursor always stands on the row right behind the
// text and a write never wraps or scrolls. Extended keys and control keys other
// than Backspace and ENTER are passed over, as is 127; a Backspace with nothing
// typed does nothing, so it never erases what stood before the line.
std::string read_line(Console& console) {
    const int row = console.cursor_row();
    const int start = console.cursor_column();
    std::string typed;
    for (;;) {
        const std::string key = console.wait_key();
        if (key.size() != 1) continue;
        const unsigned char c = static_cast<unsigned char>(key[0]);
        if (c == carriage_return) return typed;
        const int next_column = start + static_cast<int>(typed.size());
        if (c == backspace) {
            if (typed.empty()) continue;
            typed.pop_back();
            console.move_cursor(row, next_column - 1);
            console.write_text(" ");
            console.move_cursor(row, next_column - 1);
            continue;
        }
        if (c < ' ' || c == 127 || next_column >= screen_columns) continue;
        typed.push_back(static_cast<char>(c));
        console.move_cursor(row, next_column);
        console.write_text(key);
    }
}

}  // namespace screen
