// A test-only program for the text-screen kit on a real terminal: the four box
// styles, one key read as it arrives, then rounds of the report dialog's three
// fields until the last one is answered Q.
//   kit_demo RESULT
// Appends to RESULT "KEY" and the codes of the first key, then one line per
// field: its letter (A, B, C), the text in brackets and the key code.

#include <cstdio>
#include <fstream>
#include <string>

#include "terminal/terminal.h"
#include "screen/boxes.h"
#include "screen/console.h"
#include "screen/field_editor.h"

namespace {

struct Field {
    char letter;
    const char* mask;
    int row;
    int column;
};
// The dialog's masks where the dialog puts them.
constexpr Field fields[] = {{'A', "99-99", 5, 57}, {'B', "XXXXXXXXXXXX", 7, 47}, {'C', "X", 9, 55}};

std::string codes_of(const std::string& key) {
    std::string out;
    for (unsigned char c : key) {
        if (!out.empty()) out += ' ';
        out += std::to_string(c);
    }
    return out;
}

void record(const char* path, const std::string& line) {
    std::ofstream out(path, std::ios::app);
    out << line << '\n';
}

void draw_screen(screen::Console& console, const screen::ColourScheme& scheme) {
    console.set_colours(scheme.normal_fg, scheme.normal_bg, scheme.normal_bg);
    console.clear_screen();
    screen::draw_box(console, 1, 1, 3, 80, 1);
    console.centre_text(2, "KIT DEMO");
    screen::draw_box(console, 4, 20, 10, 79, 2);
    console.move_cursor(5, 22);
    console.write_text("Ledger (MM-YY)");
    console.move_cursor(7, 22);
    console.write_text("Report file");
    console.move_cursor(9, 22);
    console.write_text("Mode (M/Y)");
    screen::draw_box(console, 12, 1, 14, 39, 3);
    screen::draw_box(console, 12, 41, 14, 80, 4);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: kit_demo RESULT\n", stderr);
        return 2;
    }
    const char* result_path = argv[1];
    try {
        terminal::TerminalDevice terminal;
        screen::Console console{terminal};
        const screen::ColourScheme scheme = screen::colour_scheme;
        draw_screen(console, scheme);

        console.move_cursor(16, 1);
        console.write_text("Type a letter: ");
        const std::string key = console.wait_key();
        record(result_path, "KEY " + codes_of(key));
        console.write_text(codes_of(key));

        for (int round = 1;; ++round) {
            std::string last_text;
            for (const Field& field : fields) {
                const screen::FieldResult result = screen::edit_field(console, scheme, field.mask, field.row, field.column);
                std::string line(1, field.letter);
                line.append(" [").append(result.text).append("] ").append(std::to_string(result.key_code));
                record(result_path, line);
                console.move_cursor(17 + (field.letter - 'A'), 1);
                console.write_text("ROUND " + std::to_string(round) + " " + line + std::string(30, ' '));
                last_text = result.text;
            }
            if (last_text == "Q") break;
        }
        console.move_cursor(21, 1);
        console.write_text("DONE - press a key");
        console.wait_key();
        return 0;
    } catch (const screen::LeaveProgram&) {
        return screen::left_with_ctrl_c;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kit_demo: %s\n", e.what());
        return 1;
    }
}
