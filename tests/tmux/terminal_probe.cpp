// A test-only program for the terminal presenter, driven by the scripts in
// tests/tmux and bench/:
//   terminal_probe keys RESULT     every code page 437 glyph and colour; each key read
//                                  is appended to RESULT as its codes; Q ends
//   terminal_probe screen typical|worst
//                                  one screen, then keys that change nothing; Q ends
//   terminal_probe animate MS      the title screen's loop: recolour, poll_key(MS); Q ends
//   terminal_probe frames          the same passes, one for each key read; Q ends
//   terminal_probe held           a frame held back by the frame limit must show
//                                  while the device waits for a key, not after
//   terminal_probe fail abort|throw|caught|exit
//                                  the keys screen, then on any key another way
//                                  out: abort, an exception nothing catches, one
//                                  caught in main, std::exit

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

#include "terminal/terminal.h"
#include "screen/console.h"
#include "screen/key_text.h"

namespace {

std::string codes_of(const std::string& key) {
    std::string out;
    for (unsigned char c : key) {
        if (!out.empty()) out += ' ';
        out += std::to_string(c);
    }
    return out;
}

// A run of one character between two others.
std::string run(char first, char middle, char last, int width) {
    std::string out(static_cast<std::size_t>(width), middle);
    out.front() = first;
    out.back() = last;
    return out;
}

// A double-line frame drawn with code page 437 bytes.
void frame(screen::Console& console, int top, int left, int bottom, int right) {
    console.move_cursor(top, left);
    console.write_text(run('\xC9', '\xCD', '\xBB', right - left + 1));
    for (int row = top + 1; row < bottom; ++row) {
        console.move_cursor(row, left);
        console.write_text("\xBA");
        console.move_cursor(row, right);
        console.write_text("\xBA");
    }
    console.move_cursor(bottom, left);
    console.write_text(run('\xC8', '\xCD', '\xBC', right - left + 1));
}

// Rows 3-10: the 256 codes, 32 to a row from column 5. Row 12: foregrounds
// 0-15 on black as "A"; row 13: backgrounds 0-7 behind a space and a digit.
void draw_glyph_screen(screen::Console& console) {
    console.set_colours(7, 0, 1);
    console.clear_screen();
    console.move_cursor(1, 1);
    console.write_text("GLYPHS");
    for (int code = 0; code < 256; ++code) {
        console.move_cursor(3 + code / 32, 5 + code % 32);
        console.write_text(std::string(1, static_cast<char>(code)));
    }
    for (int fg = 0; fg < 16; ++fg) {
        console.set_colours(fg, 0);
        console.move_cursor(12, 5 + fg);
        console.write_text("A");
    }
    for (int bg = 0; bg < 8; ++bg) {
        console.set_colours(7, bg);
        console.move_cursor(13, 5 + 2 * bg);
        console.write_text(std::string(1, ' ').append(std::to_string(bg)));
    }
    // The bottom-right cell: the terminal must not scroll when it is written.
    console.set_colours(7, 0);
    console.move_cursor(25, 1);
    console.write_text("BOTTOM ROW ENDS HERE>");
    console.move_cursor(25, 80);
    console.write_text("#");
}

int keys_mode(screen::Console& console, const char* result_path) {
    draw_glyph_screen(console);
    for (int count = 1;; ++count) {
        const std::string key = console.wait_key();
        if (result_path != nullptr) {
            std::ofstream out(result_path, std::ios::app);
            out << codes_of(key) << '\n';
        }
        console.move_cursor(20, 1);
        std::string line = "KEY ";
        line.append(std::to_string(count)).append(": ").append(codes_of(key)).append(10, ' ');
        console.write_text(line);
        if (key == "Q") return 0;
    }
}

// The main menu's kind of screen: frames, a few lines of text, two colours.
void draw_typical_screen(screen::Console& console) {
    console.set_colours(11, 1, 1);
    console.clear_screen();
    frame(console, 1, 1, 3, 80);
    console.centre_text(2, "REPORT PRINTER  -  MAIN MENU");
    frame(console, 4, 1, 21, 80);
    const char* lines[] = {"P  Print a report", "!  Print the instructions", "Q  Quit"};
    for (int i = 0; i < 3; ++i) {
        frame(console, 7 + 4 * i, 30, 9 + 4 * i, 34);
        console.move_cursor(8 + 4 * i, 32);
        console.write_text(std::string(1, lines[i][0]));
        console.move_cursor(8 + 4 * i, 37);
        console.write_text(lines[i] + 3);
    }
    console.set_colours(0, 7);
    console.move_cursor(23, 1);
    console.write_text(std::string(80, '\xB1'));
    console.centre_text(23, " Press the key of your choice ");
    console.set_colours(11, 1);
    console.move_cursor(25, 1);
}

// Every cell a different glyph and colour pair from its neighbours: the most a screen can cost.
void draw_worst_screen(screen::Console& console) {
    console.clear_screen();
    for (int row = 1; row <= screen::screen_rows; ++row) {
        for (int column = 1; column <= screen::screen_columns; ++column) {
            const int n = (row - 1) * screen::screen_columns + column - 1;
            console.set_colours(n % 16, (n / 3) % 8);
            console.move_cursor(row, column);
            console.write_text(std::string(1, static_cast<char>(128 + n % 128)));
        }
    }
}

int screen_mode(screen::Console& console, const char* kind) {
    if (std::strcmp(kind, "worst") == 0)
        draw_worst_screen(console);
    else
        draw_typical_screen(console);
    while (console.wait_key() != "Q") {
    }
    return 0;
}

// Three banner blocks recoloured on every pass, as the title screen does.
int animate_mode(screen::Console& console, int wait_ms) {
    console.set_colours(7, 0);
    console.clear_screen();
    frame(console, 1, 1, 24, 80);
    int colour = 0;
    const std::string banner(33, '\xDB');
    for (;;) {
        for (int part = 0; part < 3; ++part) {
            colour = colour % 15 + 1;
            console.set_colours(colour, 0);
            for (int line = 0; line < 3; ++line) {
                console.move_cursor(5 + 4 * part + line, 25);
                console.write_text(banner);
            }
        }
        const std::string key = console.poll_key(wait_ms);
        if (key == "Q") return 0;
    }
}

// Block letters with gaps, as the title banner has them (its middle part's
// rows, at the three parts' places): a pass recolours the gaps' spaces too,
// although no space shows its foreground.
void banner_pass(screen::Console& console, int& colour) {
    const char* rows[] = {
        "\xDB\xDB    \xDB\xDB  \xDB\xDB\xDF\xDF\xDF\xDF\xDF  \xDB\xDB     ",
        "\xDF\xDB\xDC  \xDC\xDB\xDF  \xDB\xDB\xDF\xDF\xDF    \xDB\xDB     ",
        "  \xDF\xDB\xDB\xDF    \xDB\xDB\xDC\xDC\xDC\xDC\xDC  \xDB\xDB\xDC\xDC\xDC\xDC\xDC",
    };
    for (int part = 0; part < 3; ++part) {
        colour = colour % 15 + 1;
        console.set_colours(colour, 0);
        for (int line = 0; line < 3; ++line) {
            console.move_cursor(5 + 4 * part + line, 25);
            console.write_text(rows[line]);
        }
    }
}

int frames_mode(screen::Console& console) {
    console.set_colours(7, 0);
    console.clear_screen();
    frame(console, 1, 1, 24, 80);
    int colour = 0;
    banner_pass(console, colour);
    while (console.wait_key() != "Q") banner_pass(console, colour);
    return 0;
}

int held_mode(terminal::TerminalDevice& terminal, screen::Console& console) {
    console.clear_screen();
    console.write_text("FRAME 1");
    terminal.present(console, true);
    console.move_cursor(2, 1);
    console.write_text("FRAME 2");
    terminal.present(console, false);  // straight after frame 1: held back
    if (terminal.poll_key(3000) == "Q") return 0;
    console.move_cursor(3, 1);
    console.write_text("POLL ENDED");
    while (console.wait_key() != "Q") {
    }
    return 0;
}

int fail_mode(screen::Console& console, const char* how) {
    draw_glyph_screen(console);
    console.wait_key();
    if (std::strcmp(how, "abort") == 0) std::abort();
    if (std::strcmp(how, "exit") == 0) std::exit(3);
    if (std::strcmp(how, "caught") == 0) throw std::runtime_error("a failure caught in main");
    throw 42;  // nothing catches an int: std::terminate, with no destructor run
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: terminal_probe keys [RESULT] | screen typical|worst | animate MS | held | fail abort|throw|exit\n",
                   stderr);
        return 2;
    }
    const std::string mode = argv[1];
    const char* arg = argc > 2 ? argv[2] : nullptr;
    try {
        terminal::TerminalDevice terminal;
        screen::Console console{terminal};
        if (mode == "keys") return keys_mode(console, arg);
        if (mode == "screen") return screen_mode(console, arg ? arg : "typical");
        if (mode == "animate") return animate_mode(console, arg ? std::atoi(arg) : 10);
        if (mode == "frames") return frames_mode(console);
        if (mode == "held") return held_mode(terminal, console);
        if (mode == "fail") return fail_mode(console, arg ? arg : "throw");
    } catch (const screen::LeaveProgram&) {
        return screen::left_with_ctrl_c;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "terminal_probe: %s\n", e.what());
        return 1;
    }
    return 2;
}
