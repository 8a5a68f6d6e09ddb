#include "shell/main_menu.h"

#include "screen/boxes.h"
#include "screen/key_prompts.h"

namespace shell {

namespace {

struct MenuBox {
    int top, left, bottom, right, style;
};
// In drawing order: title band, bottom band, the three key caps, the menu area.
constexpr MenuBox menu_boxes[] = {
    {1, 1, 3, 80, 1}, {22, 1, 24, 80, 3}, {8, 30, 10, 34, 1}, {11, 30, 13, 34, 1}, {14, 30, 16, 34, 1}, {4, 1, 21, 80, 2},
};

struct MenuEntry {
    int row;
    const char* key;
    const char* label;
};
constexpr MenuEntry menu_entries[] = {
    {9, "P", "Print report"},
    {12, "!", "Print instructions"},
    {15, "Q", "QUIT"},
};

}  // namespace

Step main_menu(Program& program) {
    screen::Console& console = program.console;
    arm_trap(program, general_trap());
    close_all_files(program);
    // A printout that a failure abandoned is over, and the printer let go.
    program.printer.end_printout();
    // Ends any condensed printing a report left on. Sent outside a printout,
    // the byte goes ahead of the next printout's first byte.
    program.printer.normal_pitch();
    console.set_colours(program.scheme.normal_fg, program.scheme.normal_bg);
    console.clear_screen();
    for (const MenuBox& box : menu_boxes) screen::draw_box(console, box.top, box.left, box.bottom, box.right, box.style);
    console.centre_text(2, "QUORVEL REPORT SYSTEM  vB.3");
    for (const MenuEntry& entry : menu_entries) {
        console.move_cursor(entry.row, 32);
        console.write_text(entry.key);
        console.move_cursor(entry.row, 40);
        console.write_text(entry.label);
        console.end_line();
    }
    for (;;) {
        console.set_colours(program.scheme.normal_fg, program.scheme.normal_bg);
        switch (screen::read_menu_key(console)) {
            case 'P': return Step::report_dialog;
            case '!': return Step::print_instructions;
            case 'Q': return Step::quit_program;
            default: console.beep();
        }
    }
}

Step quit_program(Program& program) {
    screen::Console& console = program.console;
    console.clear_screen();
    console.move_cursor(1, 1);
    console.write_text("                           Press ENTER to conclude program");
    screen::read_line(console);  // what is typed is discarded
    return Step::end_program;
}

}  // namespace shell
