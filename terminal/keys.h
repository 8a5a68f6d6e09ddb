#pragma once
// The keyboard's key mapping: what the terminal library reports, a typed
// character or a named key, becomes a key text. Kept apart from the terminal
// library so that the whole table is tested without a terminal; the terminal
// presenter only translates the library's own key codes to TerminalKey.

#include <cstddef>
#include <deque>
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

// The keys typed and not yet read, as the PC's keyboard buffer kept them: at
// most 15; a key beyond that is refused (the caller drops it with a beep).
//
// Escape, then a digit 1-6, reads as the function key F1-F6: many terminals
// keep F1 for their own help, and Alt-digit sends the same two keys at once.
// So an Escape is held back until the key after it has come, or until
// escape_window_ms have passed without one; then it reads as Escape.
// Times are milliseconds on any steady clock.
class KeyBuffer {
public:
    static constexpr std::size_t capacity = 15;
    static constexpr long escape_window_ms = 1000;

    // A key typed at `at_ms`; false when the buffer is full and it is refused.
    bool add(std::string key, long at_ms);

    // The next key as the program reads it at `now_ms`, or the empty text when
    // none is ready (the buffer is empty, or an Escape waits for what follows).
    std::string take(long now_ms);

    // How long a held Escape may still wait for its digit; 0 when nothing waits.
    long escape_wait_ms(long now_ms) const;

    bool empty() const { return keys_.empty(); }
    std::size_t size() const { return keys_.size(); }
    void clear() { keys_.clear(); }

private:
    struct Typed {
        std::string key;
        long at_ms;
    };
    std::deque<Typed> keys_;
};

}  // namespace terminal
