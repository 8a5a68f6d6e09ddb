/*
 * Sets the program's starting state, then shows the title until a key picks the colour scheme for
 * the screens that follow. The frame and the prompt are drawn once; after that each pass repaints
 * just the banner and waits a short time for a key. The banner colour is kept in Program, so it
 * outlasts a single pass.
 */
#include "shell/title_screen.h"

#include "screen/boxes.h"
#include "screen/key_text.h"

namespace shell {

// Glyphs are written as hex escapes because a plain hex digit right after an escape would be read
// as part of it. The split literals of the third part join into one row each.
const std::array<BannerPart, 3> banner_parts{{
    {5, 25,
     {"\xDC\xDB\xDF\xDF\xDF\xDF\xDB\xDC \xDB\xDB   \xDB\xDB \xDC\xDB\xDF\xDF\xDF\xDF\xDB\xDC \xDB\xDB\xDF\xDF\xDF\xDB\xDC",
      "\xDB\xDB  \xDC \xDB\xDB \xDB\xDB   \xDB\xDB \xDB\xDB    \xDB\xDB \xDB\xDB\xDC\xDC\xDC\xDB\xDF",
      "\xDF\xDB\xDC\xDC\xDC\xDF\xDB\xDC \xDF\xDB\xDC\xDC\xDC\xDB\xDF \xDF\xDB\xDC\xDC\xDC\xDC\xDB\xDF \xDB\xDB  \xDF\xDB\xDC"}},
    {9, 28,
     {"\xDB\xDB    \xDB\xDB  \xDB\xDB\xDF\xDF\xDF\xDF\xDF  \xDB\xDB     ",
      "\xDF\xDB\xDC  \xDC\xDB\xDF  \xDB\xDB\xDF\xDF\xDF    \xDB\xDB     ",
      "  \xDF\xDB\xDB\xDF    \xDB\xDB\xDC\xDC\xDC\xDC\xDC  \xDB\xDB\xDC\xDC\xDC\xDC\xDC"}},
    {13, 13,
     {"\xDB\xDF\xDF\xDC \xDB\xDF\xDF \xDB\xDF\xDF\xDC \xDC\xDF\xDF\xDC \xDB\xDF\xDF\xDC \xDF\xDB\xDF  \xDC\xDF\xDF\xDF \xDB \xDB "
      "\xDC\xDF\xDF\xDF \xDF\xDB\xDF \xDB\xDF\xDF \xDB\xDC \xDC\xDB",
      "\xDB\xDF\xDB  \xDB\xDF  \xDB\xDC\xDC\xDF \xDB  \xDB \xDB\xDF\xDB   \xDB    \xDF\xDF\xDC  \xDB   \xDF\xDF\xDC  \xDB  \xDB\xDF  "
      "\xDB \xDF \xDB",
      "\xDB  \xDB \xDB\xDC\xDC \xDB    \xDF\xDC\xDC\xDF \xDB  \xDB  \xDB   \xDC\xDC\xDC\xDF  \xDB  \xDC\xDC\xDC\xDF  \xDB  \xDB\xDC\xDC "
      "\xDB   \xDB"}},
}};

Step start_program(Program& program) {
    // Armed before the printer is touched, so a failure there already has its handler.
    arm_trap(program, general_trap());
    program.printer.set_line_width(engine::unlimited_line_width);
    program.scheme = screen::default_scheme;
    return Step::title_screen;
}

Step title_screen(Program& program) {
    screen::Console& console = program.console;
    console.clear_screen();
    console.set_colours(7, 0);
    console.move_cursor(3, 30);
    console.write_text("VELTRIX PRESENTS");
    console.move_cursor(15, 70);
    console.write_text("TM");
    console.move_cursor(22, 70);
    console.write_text("vB.3");
    // Drawn before the prompt, which is written over the frame's bottom edge in row 24.
    screen::draw_box(console, 1, 1, 24, 80, 1);
    console.set_colours(0, 7);
    console.move_cursor(24, 22);
    console.write_text(" Enter monitor type:  C-color  M-mono ");

    for (;;) {
        for (const BannerPart& part : banner_parts) {
            // The colour steps once per part, so from 0 the passes use 1, 2, 3, then 4, 5, 6, up
            // to 13, 14, 15, and 16 wraps to 1. Colour 0 is left out because it would be black on
            // black.
            if (++program.banner_colour > 15) program.banner_colour = 1;
            console.set_colours(program.banner_colour, 0);
            for (int i = 0; i < 3; ++i) {
                console.move_cursor(part.row + i, part.column);
                console.write_text(part.rows[i]);
                console.end_line();
            }
        }
        // The wait ends as soon as a key arrives; with none, the next pass.
        const std::string key = screen::to_upper_key(console.poll_key(program.title_pass_ms));
        // An empty key means the wait ran out, not a wrong answer, so there is no beep.
        if (key.empty()) continue;
        if (key == "C") {
            program.scheme = screen::colour_scheme;
            console.set_colours(11, 1, 1);
            return Step::main_menu;
        }
        if (key == "M") {
            program.scheme = screen::monochrome_scheme;
            return Step::main_menu;
        }
        console.beep();
    }
}

}  // namespace shell
