#include "screen/field_editor.h"

#include <string>

#include "screen/key_text.h"

namespace screen {

namespace {

constexpr char empty_mark = '\xb0';      // ░ an editable position that holds nothing
constexpr char backspace_mark = '\xdb';  // █ the current position after a backspace

bool is_editable(char mask_character) { return mask_character == '9' || mask_character == 'X'; }

// Function keys F1-F6: a two-character key text whose scan code is 59-64.
int function_key_number(const std::string& key) {
    if (key.size() != 2) return 0;
    const unsigned char scan_code = static_cast<unsigned char>(key[1]);
    return scan_code >= 59 && scan_code <= 64 ? scan_code - 58 : 0;
}

// "9" takes "-" through "9" (so "-", "." and "/" as well as digits), "X" takes
// space through "Z". Extended keys start with character 0 and fit neither.
bool accepted_at(char mask_character, const std::string& key) {
    if (key.size() != 1) return false;
    const unsigned char c = static_cast<unsigned char>(key[0]);
    return mask_character == '9' ? c >= '-' && c <= '9' : c >= ' ' && c <= 'Z';
}

class FieldEdit {
public:
    FieldEdit(Console& console, std::string_view mask, int row, int column)
        : console_(console), mask_(mask), row_(row), column_(column) {}

    // Runs the positions from 1 on; returns the key code (before the empty-text rule).
    int run() {
        while (position_ <= size()) {
            const char m = mask_[position_ - 1];
            if (!is_editable(m)) {
                // A literal is the editor's own: written and added without a key.
                write_at(position_, m);
                text_.push_back(m);
                ++position_;
                continue;
            }
            if (const int key_code = read_position(m); key_code >= 0) return key_code;
        }
        return 0;  // the field completed itself
    }

    const std::string& text() const { return text_; }

private:
    int size() const { return static_cast<int>(mask_.size()); }
    int cell_column(int position) const { return column_ + position - 1; }
    void write_at(int position, char character) {
        console_.move_cursor(row_, cell_column(position));
        console_.write_text(std::string(1, character));
    }

    // Reads keys at the current editable position until one is accepted
    // (returns -1, the position has moved on) or one ends the edit (returns its key code).
    int read_position(char m) {
        for (;;) {
            console_.move_cursor(row_, cell_column(position_));
            // A blocking read: the device waits for the key without spinning,
            // which is what polling until a key arrives comes to.
            const std::string key = to_upper_key(console_.wait_key());
            if (key.empty()) continue;
            if (key == "\x08" || key == "\x1d") {
                back_up();  // Backspace, or character 29
                m = mask_[position_ - 1];
                continue;
            }
            if (const int f = function_key_number(key); f != 0) return f;
            if (key == "\r") return 0;
            if (!accepted_at(m, key)) {
                console_.beep();
                continue;
            }
            text_ += key;
            console_.write_text(key);
            ++position_;
            return -1;
        }
    }

    // Backspace: the character before the current position goes, and with it
    // any literals between; the freed cells show "░" and the new current
    // position "█". There is no going back into the literals a mask starts
    // with: with nothing editable before the current position it only beeps.
    //
    // A mask with literals side by side backs over the whole run of them, so
    // the current position always comes to rest on an editable position and
    // the literals are written anew when the character before them is typed.
    void back_up() {
        bool editable_before = false;
        for (int p = 1; p < position_; ++p) editable_before = editable_before || is_editable(mask_[p - 1]);
        if (!editable_before) {
            console_.beep();
            return;
        }
        int q = position_ - 1;
        text_.resize(q - 1);
        while (!is_editable(mask_[q - 1])) {
            write_at(q + 1, empty_mark);
            --q;
            text_.resize(q - 1);
        }
        write_at(q + 1, empty_mark);
        write_at(q, backspace_mark);
        console_.move_cursor(row_, cell_column(q));
        position_ = q;
    }

    Console& console_;
    std::string_view mask_;
    int row_;
    int column_;
    int position_ = 1;  // 1 to n + 1; the text holds positions 1 to position_ - 1
    std::string text_;
};

}  // namespace

// A mask with no "9" or "X" reads no key: its literals are written and the
// field completes at once with them as its text (key code 0), or, for the
// empty mask, with the empty text (key code 7).
FieldResult edit_field(Console& console, const ColourScheme& scheme, std::string_view mask, int row, int column) {
    console.set_colours(scheme.field_fg, scheme.field_bg, scheme.normal_bg);
    console.move_cursor(25, 1);
    console.write_text(key_legend);

    std::string empty_field(mask);
    for (char& c : empty_field)
        if (is_editable(c)) c = empty_mark;
    console.move_cursor(row, column);
    console.write_text(empty_field);
    console.move_cursor(row, column);

    FieldEdit edit{console, mask, row, column};
    FieldResult result;
    result.key_code = edit.run();
    result.text = edit.text();
    if (result.key_code == 0 && result.text.empty()) result.key_code = 7;

    console.set_colours(scheme.normal_fg, scheme.normal_bg, scheme.normal_bg);
    if (result.key_code != 1) {
        // The final redraw: the text and blanks where the marks stood.
        console.move_cursor(row, column);
        console.write_text(result.text + std::string(mask.size() - result.text.size(), ' '));
    }
    // What ends a field often starts work that reads no key for a while (the
    // mode letter starts the report): the accepted key is seen before it.
    console.present();
    return result;
}

}  // namespace screen
