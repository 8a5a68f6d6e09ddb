// edit_field with any mask a caller may pass and any key texts: it ends with
// the text, key code and beeps that its rules, followed step by step, give;
// the key code is 0-7, the text is at most the mask's length and fits the mask position by
// position, the field is redrawn with the text unless F1 ended the edit, and
// no cell outside the field and the key legend changes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "bench/fuzz/fuzz_support.h"
#include "screen/console.h"
#include "screen/field_editor.h"
#include "screen/key_text.h"

namespace {

// Keys from the input; when they run out, ENTER, which always ends the edit.
class ScriptedDevice : public screen::ConsoleDevice {
public:
    std::deque<std::string> keys;
    long reads = 0;
    long beeps = 0;
    void present(const screen::Console&, bool) override {}
    std::string poll_key(int) override { return next(); }
    std::string wait_key() override { return next(); }
    void beep() override { ++beeps; }

private:
    std::string next() {
        if (++reads > 100000) fuzz_support::finding("the editor keeps reading keys after ENTER");
        if (keys.empty()) return screen::enter_key;
        std::string key = keys.front();
        keys.pop_front();
        return key;
    }
};

constexpr std::string_view literals = "-/.:x( 0";

bool editable(char m) { return m == '9' || m == 'X'; }

// The editor as its rules read, step by step, for masks without two literals
// side by side: the text and key code it ends with, and how often it beeps.
struct Expected {
    std::string text;
    int key_code = 0;
    long beeps = 0;
};

Expected model(const std::string& mask, std::deque<std::string> keys) {
    Expected e;
    const int n = static_cast<int>(mask.size());
    int p = 1;
    auto next = [&] {
        if (keys.empty()) return screen::enter_key;
        std::string key = keys.front();
        keys.pop_front();
        return key;
    };
    while (p <= n) {
        const char m = mask[p - 1];
        if (!editable(m)) {
            e.text.push_back(m);
            ++p;
            continue;
        }
        const std::string k = screen::to_upper_key(next());
        if (k.empty()) continue;  // a poll that found no key
        if (k == "\x08" || k == "\x1d") {
            if (p == 1 || (p == 2 && !editable(mask[0]))) {
                ++e.beeps;
                continue;
            }
            int q = p - 1;
            e.text.resize(static_cast<std::size_t>(q - 1));
            if (q > 1 && !editable(mask[q - 1])) {
                --q;
                e.text.resize(static_cast<std::size_t>(q - 1));
            }
            p = q;
            continue;
        }
        if (k.size() == 2 && k[1] >= ';' && k[1] <= '@') {
            e.key_code = k[1] - ';' + 1;
            return e;
        }
        if (k == screen::enter_key) return e;  // key code 0, or 7 below
        const unsigned char c = static_cast<unsigned char>(k[0]);
        const bool refused = k.size() != 1 || (m == 'X' ? c < ' ' || c > 'Z' : c < '-' || c > '9');
        if (refused) {
            ++e.beeps;
            continue;
        }
        e.text += k;
        ++p;
    }
    return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    // Byte 0: the mask's length (1-20); byte 1: the row (1-24); byte 2: the column.
    const int n = data[0] % 20 + 1;
    const int row = data[1] % 24 + 1;
    const int column = data[2] % (screen::screen_columns - n + 1) + 1;
    std::size_t at = 3;

    // The mask: one byte a position; never two literals side by side, at least one editable.
    std::string mask;
    for (int p = 0; p < n; ++p) {
        const std::uint8_t b = at < size ? data[at++] : 0;
        const bool literal_allowed = mask.empty() || editable(mask.back());
        if (b % 4 == 3 && literal_allowed)
            mask.push_back(literals[(b >> 2) % literals.size()]);
        else
            mask.push_back(b % 2 ? 'X' : '9');
    }
    if (mask.find_first_of("9X") == std::string::npos) mask.back() = 'X';

    // The keys: 0 then a scan code is an extended key, 1 is a poll that finds
    // nothing, any other byte is that character.
    ScriptedDevice device;
    while (at < size) {
        const std::uint8_t b = data[at++];
        if (b == 0 && at < size) device.keys.push_back(screen::extended_key(data[at++]));
        else if (b == 1) device.keys.push_back(screen::no_key);
        else device.keys.push_back(std::string(1, static_cast<char>(b)));
    }

    screen::Console console(device);
    const screen::ColourScheme scheme = screen::colour_scheme;
    // A pattern in every cell, so a stray write shows.
    console.set_colours(2, 3);
    for (int r = 1; r <= screen::screen_rows; ++r) {
        console.move_cursor(r, 1);
        std::string pattern(r == screen::screen_rows ? 79 : 80, static_cast<char>('A' + r));
        console.write_text(pattern);
    }
    std::array<screen::Cell, screen::screen_rows * screen::screen_columns> before;
    for (int r = 1; r <= screen::screen_rows; ++r)
        for (int c = 1; c <= screen::screen_columns; ++c) before[(r - 1) * 80 + c - 1] = console.cell(r, c);

    const Expected expected = model(mask, device.keys);
    const screen::FieldResult result = screen::edit_field(console, scheme, mask, row, column);

    const int expected_code = expected.key_code == 0 && expected.text.empty() ? 7 : expected.key_code;
    if (result.text != expected.text) fuzz_support::finding("the text differs from the editor's rules");
    if (result.key_code != expected_code) fuzz_support::finding("the key code differs from the editor's rules");
    if (device.beeps != expected.beeps) fuzz_support::finding("the beeps differ from the editor's rules");

    if (result.key_code < 0 || result.key_code > 7) fuzz_support::finding("key code outside 0-7");
    if (result.text.size() > mask.size()) fuzz_support::finding("text longer than the mask");
    if (result.key_code == 7 && !result.text.empty()) fuzz_support::finding("key code 7 with a text");
    if (result.key_code == 0 && result.text.empty()) fuzz_support::finding("key code 0 with no text");
    for (std::size_t i = 0; i < result.text.size(); ++i) {
        const unsigned char t = static_cast<unsigned char>(result.text[i]);
        const char m = mask[i];
        if (m == '9' && (t < '-' || t > '9')) fuzz_support::finding("a digit position holds a refused key");
        if (m == 'X' && (t < ' ' || t > 'Z')) fuzz_support::finding("a free position holds a refused key");
        if (!editable(m) && result.text[i] != m) fuzz_support::finding("a literal position does not hold its literal");
    }
    if (console.fg() != scheme.normal_fg || console.bg() != scheme.normal_bg)
        fuzz_support::finding("colours not back to normal");
    if (result.key_code != 1) {
        for (int p = 0; p < n; ++p) {
            const screen::Cell& cell = console.cell(row, column + p);
            const char shown = p < static_cast<int>(result.text.size()) ? result.text[p] : ' ';
            if (cell.character != static_cast<unsigned char>(shown)) fuzz_support::finding("field not redrawn with the text");
            if (cell.fg != scheme.normal_fg || cell.bg != scheme.normal_bg)
                fuzz_support::finding("field not redrawn in the normal colours");
        }
    }
    for (int r = 1; r <= screen::screen_rows; ++r)
        for (int c = 1; c <= screen::screen_columns; ++c) {
            const bool in_field = r == row && c >= column && c < column + n;
            const bool in_legend = r == screen::screen_rows && c <= static_cast<int>(screen::key_legend.size());
            if (in_field || in_legend) continue;
            if (!(console.cell(r, c) == before[(r - 1) * 80 + c - 1])) fuzz_support::finding("a cell outside the field changed");
        }
    // The legend is on row 25 in the field colours.
    for (std::size_t i = 0; i < screen::key_legend.size(); ++i) {
        const screen::Cell& cell = console.cell(screen::screen_rows, static_cast<int>(i) + 1);
        if (cell.character != static_cast<unsigned char>(screen::key_legend[i])) fuzz_support::finding("key legend missing");
    }
    return 0;
}
