#include "shell/report_dialog.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/directory.h"
#include "screen/boxes.h"
#include "screen/field_editor.h"
#include "screen/key_prompts.h"
#include "shell/report_screen.h"

namespace shell {

namespace {

// Error locations of the dialog.
constexpr int location_ledger_name_test = 610;
constexpr int location_report_name_test = 620;

constexpr int listing_column_width = 15;
constexpr int listing_line_width = 75;
// Where the books' last records cut short are named before a report runs.
constexpr int short_record_row = 16;

// The existence test: the name must be a bare name of the current directory
// (found without regard to case) that opens for reading. A name holding a path
// separator fails as a bad file name, so the dialog never reaches outside.
void test_existence(const std::string& name, int location) {
    platform::test_open_for_reading(platform::resolve_name(name, location), location);
}

}  // namespace

Step report_dialog(Program& program) {
    screen::Console& console = program.console;
    console.clear_screen();
    screen::draw_box(console, 1, 1, 3, 80, 1);
    console.centre_text(2, "QUORVEL REPORT PRINTER");
    console.centre_text(23, sample_ledger_line);
    return Step::ask_ledger_name;
}

Step ask_ledger_name(Program& program) {
    screen::Console& console = program.console;
    arm_trap(program, general_trap());
    console.move_cursor(5, 16);
    console.write_text("Enter ledger file name (MM-YY ie 03-89): ");
    const screen::FieldResult answer = screen::edit_field(console, program.scheme, "99-99", 5, 57);
    if (answer.key_code == 1) return Step::main_menu;
    if (answer.key_code != 0) {
        console.beep();  // no question before this one: F2 only beeps
        return Step::ask_ledger_name;
    }
    program.report.ledger_name = answer.text;
    arm_trap(program, ledger_name_trap());
    test_existence(program.report.ledger_name + ".ACC", location_ledger_name_test);
    close_all_files(program);
    return Step::ask_report_name;
}

void list_report_files(screen::Console& console) {
    const std::vector<std::string> names = platform::list_files_with_suffix(".REP");
    if (names.empty()) {
        console.write_text("No report files (*.REP) in this directory.");
        console.end_line();
        return;
    }
    int used = 0;
    for (const std::string& name : names) {
        const int width = std::max(listing_column_width,
                                   (static_cast<int>(name.size()) / listing_column_width + 1) * listing_column_width);
        if (used > 0 && used + width > listing_line_width) {
            console.end_line();
            used = 0;
        }
        std::string cell = name;
        if (width <= listing_line_width) cell.resize(static_cast<std::size_t>(width), ' ');
        console.write_text(cell);  // a name wider than a line is shown whole, wrapped
        used += width;
    }
    console.end_line();
}

Step ask_report_name(Program& program) {
    screen::Console& console = program.console;
    arm_trap(program, general_trap());
    console.clear_screen();
    list_report_files(console);
    console.end_line();
    console.end_line();
    const int row = console.cursor_row();
    console.move_cursor(row, 28);
    console.write_text("Enter report name: ");
    const screen::FieldResult answer = screen::edit_field(console, program.scheme, "XXXXXXXXXXXX", row, 47);
    if (answer.key_code == 1) return Step::main_menu;
    if (answer.key_code == 2) return Step::ask_ledger_name;
    if (answer.key_code != 0) {
        console.beep();
        return Step::ask_report_name;
    }
    program.report.report_file_name = complete_report_name(answer.text);
    arm_trap(program, report_name_trap());
    test_existence(program.report.report_file_name, location_report_name_test);
    close_all_files(program);
    return Step::ask_report_mode;
}

Step ask_report_mode(Program& program) {
    screen::Console& console = program.console;
    arm_trap(program, general_trap());
    console.move_cursor(9, 27);
    console.write_text("Month or Year to date (M/Y)?");
    const screen::FieldResult answer = screen::edit_field(console, program.scheme, "X", 9, 55);
    if (answer.key_code == 1) return Step::main_menu;
    if (answer.key_code == 2) return Step::ask_report_name;
    if (answer.key_code != 0 || (answer.text != "M" && answer.text != "Y")) {
        console.beep();
        return Step::ask_report_mode;
    }
    program.report.mode = answer.text == "Y" ? engine::ReportMode::year_to_date : engine::ReportMode::month;
    return Step::run_report;
}

Step run_report(Program& program) {
    // The general trap armed by the last question covers the whole run.
    ConsoleReportScreen report_screen{program.console};
    engine::ReportEnvironment environment{report_screen, program.printer, program.clock};
    // A last record cut short is read with spaces, and the user is told
    // before the balances are computed, below where their lines go, until ENTER.
    environment.short_records = [&console = program.console](const std::vector<engine::ShortRecord>& records) {
        int row = short_record_row;
        for (const engine::ShortRecord& record : records) {
            console.move_cursor(row, 1);
            console.write_text(std::string(79, ' '));
            console.centre_text(row++, engine::short_record_text(record));
        }
        screen::wait_for_enter(console);
    };
    const engine::ReportOutcome outcome = engine::run_report(program.report, environment);
    if (outcome.ending == engine::ReportEnding::command_error) {
        show_command_error(program.console, outcome);
        screen::wait_for_enter(program.console);
    }
    return Step::main_menu;
}

std::string complete_report_name(std::string_view text) {
    if (text.size() >= 4 && text.substr(text.size() - 4) == ".REP") return std::string(text);
    return std::string(text) + ".REP";
}

}  // namespace shell
