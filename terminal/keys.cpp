/*
 * Turns terminal input into PC key texts and queues them until they are read. Named keys go
 * through a scan code table and typed characters through the code page 437 conversion. The buffer
 * stores each text with the time it was typed, because reading has to tell a lone Escape from one
 * that starts a function key.
 */
#include "terminal/keys.h"

#include <utility>

#include "values/cp437.h"
#include "screen/key_text.h"

namespace terminal {
namespace {

unsigned char scan_code(TerminalKey key) {
    namespace scan = screen::scan;
    switch (key) {
        case TerminalKey::f1: return scan::f1;
        case TerminalKey::f2: return scan::f2;
        case TerminalKey::f3: return scan::f3;
        case TerminalKey::f4: return scan::f4;
        case TerminalKey::f5: return scan::f5;
        case TerminalKey::f6: return scan::f6;
        case TerminalKey::f7: return scan::f7;
        case TerminalKey::f8: return scan::f8;
        case TerminalKey::f9: return scan::f9;
        case TerminalKey::f10: return scan::f10;
        case TerminalKey::f11: return scan::f11;
        case TerminalKey::f12: return scan::f12;
        case TerminalKey::up: return scan::up;
        case TerminalKey::down: return scan::down;
        case TerminalKey::left: return scan::left;
        case TerminalKey::right: return scan::right;
        case TerminalKey::home: return scan::home;
        case TerminalKey::end: return scan::end;
        case TerminalKey::page_up: return scan::page_up;
        case TerminalKey::page_down: return scan::page_down;
        case TerminalKey::insert: return scan::insert;
        case TerminalKey::del: return scan::del;
        case TerminalKey::back_tab: return 15;  // the PC's Shift-Tab
        // Both are answered in named_key_text before it asks here; listing them keeps the switch
        // complete without a default.
        case TerminalKey::backspace:
        case TerminalKey::enter: break;
    }
    return 0;
}

std::string named_key_text(TerminalKey key) {
    if (key == TerminalKey::backspace) return screen::backspace_key;
    if (key == TerminalKey::enter) return screen::enter_key;
    return screen::extended_key(scan_code(key));
}

std::string character_key_text(char32_t character) {
    // A terminal sends DEL for Backspace and LF for ENTER on some settings.
    if (character == 127 || character == 8) return screen::backspace_key;
    if (character == 10 || character == 13) return screen::enter_key;
    if (character == 0) return screen::no_key;
    const int code = values::unicode_to_cp437(character);
    // Codes above 127 are kept as one byte: é becomes 130.
    if (code <= 0) return screen::no_key;
    return std::string(1, static_cast<char>(code));
}

}  // namespace

bool KeyBuffer::add(std::string key, long at_ms) {
    if (keys_.size() >= capacity) return false;
    keys_.push_back(Typed{std::move(key), at_ms});
    return true;
}

std::string KeyBuffer::take(long now_ms) {
    if (keys_.empty()) return screen::no_key;
    // A copy, because pop_front destroys the element before its key is returned.
    Typed first = keys_.front();
    if (first.key == screen::escape_key) {
        if (keys_.size() == 1) {
            // An Escape typed at 5000 is still held at 5400 and is given out from 6000 on.
            if (now_ms - first.at_ms < escape_window_ms) return screen::no_key;
        } else {
            const Typed& next = keys_[1];
            const bool digit = next.key.size() == 1 && next.key[0] >= '1' && next.key[0] <= '6';
            // Compares the two typing times, not the reading time, so a pair typed at 5000 and
            // 5300 still joins when read at 9000.
            if (digit && next.at_ms - first.at_ms < escape_window_ms) {
                const auto f1 = static_cast<unsigned char>(screen::scan::f1);
                // Counts up from F1, which needs the scan codes of F1 to F6 to be consecutive: '3'
                // adds 2 and gives F3.
                const std::string function_key = screen::extended_key(static_cast<unsigned char>(f1 + next.key[0] - '1'));
                keys_.pop_front();
                keys_.pop_front();
                return function_key;
            }
        }
    }
    // An Escape that did not pair leaves alone; the key behind it stays for the next call.
    keys_.pop_front();
    return first.key;
}

long KeyBuffer::escape_wait_ms(long now_ms) const {
    // With a second key queued, take can decide at once, so there is nothing to wait for.
    if (keys_.size() != 1 || keys_.front().key != screen::escape_key) return 0;
    const long left = escape_window_ms - (now_ms - keys_.front().at_ms);
    return left > 0 ? left : 0;
}

std::string key_text(TerminalInput input) {
    if (const auto* key = std::get_if<TerminalKey>(&input)) return named_key_text(*key);
    return character_key_text(std::get<char32_t>(input));
}

}  // namespace terminal
