#include "shell/error_traps.h"

#include <string>

#include "screen/key_prompts.h"
#include "values/cp437.h"
#include "values/number_text.h"
#include "shell/program.h"
#include "shell/report_dialog.h"

namespace shell {

namespace {

void name_test_failed(Program& program, const platform::Failure&) {
    program.console.beep();
    program.console.centre_text(20, incorrect_file_name);
    close_all_files(program);
}

// The printout that failed is over: what reached a printer stays printed, a
// print queue gets nothing. What the print service said of the failure is
// kept for the printer-trouble screen.
void close_files_handler(Program& program, const platform::Failure& failure) {
    close_all_files(program);
    program.failure_said = failure.reason_on_screen ? platform::failure_cause(failure) : "";
    program.printer.abandon_printout();
}

void error_screen_handler(Program& program, const platform::Failure& failure) {
    show_error_screen(program, failure.error_number, failure.error_location, platform::failure_cause(failure));
}

}  // namespace

void arm_trap(Program& program, ErrorTrap trap) { program.trap = trap; }

ErrorTrap general_trap() { return {error_screen_handler, Step::main_menu}; }
ErrorTrap ledger_name_trap() { return {name_test_failed, Step::ask_ledger_name}; }
ErrorTrap report_name_trap() { return {name_test_failed, Step::ask_report_name}; }
ErrorTrap instruction_trap() { return {close_files_handler, Step::printer_trouble_screen}; }

// In the colours current at the time of the failure.
void show_error_screen(Program& program, int error_number, int error_location, std::string_view cause) {
    screen::Console& console = program.console;
    // The reader of the printer need not wait for ENTER to see the printout's end.
    program.printer.abandon_printout();
    for (int i = 0; i < 3; ++i) console.beep();
    console.clear_screen();
    console.end_line();
    console.write_text("Error" + values::format_number(error_number) + " has occurred in" +
                       values::format_number(error_location) + ". Perhaps the program isn't installed");
    console.end_line();
    console.write_text("properly, or a disk error has happened, or you are missing a file,");
    console.end_line();
    console.write_text("or your printer is not turned on.");
    console.end_line();
    console.end_line();
    console.write_text("Please call technical support if you need assistance.");
    console.end_line();
    if (!cause.empty()) {
        // Below the text, which stays as it is; a long name is cut short.
        constexpr std::size_t room = error_cause_rows * screen::screen_columns;
        std::string text = values::utf8_to_cp437(cause);
        if (text.size() > room) text = text.substr(0, room - 3) + "...";
        console.move_cursor(error_cause_row, 1);
        console.write_text(text);
    }
    // A failure that comes back after every ENTER (a printer that can never
    // take a printout) would bring this screen back each time; Ctrl-C then
    // leaves the program.
    screen::wait_for_enter(console, screen::CtrlC::leaves);
}

Step recover(Program& program, const platform::Failure& failure) {
    // What was put before the failure reaches the printer before any handler
    // shows or waits; should the printer refuse it, its failure came first
    // and is the one handled.
    try {
        program.printer.flush();
    } catch (const platform::Failure& earlier) {
        return recover(program, earlier);
    }
    const ErrorTrap trap = program.trap;
    try {
        trap.handler(program, failure);
        return trap.resume;
    } catch (const platform::Failure& second) {
        // The handler failed in its turn: report that failure on the general
        // error screen and go to the menu. Should even that fail, the failure
        // leaves the program.
        arm_trap(program, general_trap());
        show_error_screen(program, second.error_number, second.error_location, platform::failure_cause(second));
        return Step::main_menu;
    }
}

void close_all_files(Program& program) noexcept {
    engine::close_all_files(program.report);
    program.document.close();
}

Step restart_program(Program& program) {
    close_all_files(program);
    program.printer.abandon_printout();
    program.scheme = screen::default_scheme;
    program.report.ledger_name.clear();
    program.report.report_file_name.clear();
    program.report.mode = engine::ReportMode::month;  // the mode has no empty value
    program.report.totals.reset();
    program.report.command_count = 0;
    program.banner_colour = 0;
    return Step::start_program;
}

}  // namespace shell
