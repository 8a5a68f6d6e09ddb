#pragma once
// The keyboard's key mapping: what the terminal library reports, a typed
// character or a named key, becomes a key text. Kept apart from the terminal
// library so that the whole table is tested without a terminal; the terminal
// presenter only translates the library's own key codes to TerminalKey.

#include <string>
#include <variant>

namespace terminal {

// The keys without a character that the terminal can report.
enum class TerminalKey {
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
    up, down, left, right, home, end, page_up, page_down, insert, del,
    backspace,  // a terminal that names the key instead of sending 8 or 127
    enter,      // the keypad's ENTER
    back_tab,   // Shift-Tab
};

// One thing read from the terminal: a typed Unicode character or a named key.
using TerminalInput = std::variant<char32_t, TerminalKey>;

// The key text of one input, as the PC keyboard gave it: ENTER is 13 whether
// the terminal sends 13 or 10, Backspace is 8 whether it sends 8 or 127, a
// control key is its code, a named key is character 0 and the PC scan code,
// and any other character is its code page 437 code. A character that code
// page 437 lacks (and character 0) gives the empty text: the key is dropped.
std::string key_text(TerminalInput input);

}  // namespace terminal
