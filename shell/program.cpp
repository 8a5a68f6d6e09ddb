#include "shell/program.h"

#include <new>
#include <string>
#include <utility>

#include "shell/instructions.h"
#include "shell/main_menu.h"
#include "shell/report_dialog.h"
#include "shell/title_screen.h"

namespace shell {

Program::Program(screen::ConsoleDevice& device, platform::PrinterDevice& printer_device,
                 std::function<platform::DateTime()> clock_source)
    : console(device), watched_printer(printer_device, console), printer(watched_printer), clock(std::move(clock_source)), trap(general_trap()) {}

Step run_step(Program& program, Step step) {
    switch (step) {
        case Step::start_program: return start_program(program);
        case Step::title_screen: return title_screen(program);
        case Step::main_menu: return main_menu(program);
        case Step::quit_program: return quit_program(program);
        case Step::report_dialog: return report_dialog(program);
        case Step::ask_ledger_name: return ask_ledger_name(program);
        case Step::ask_report_name: return ask_report_name(program);
        case Step::ask_report_mode: return ask_report_mode(program);
        case Step::run_report: return run_report(program);
        case Step::print_instructions: return print_instructions(program);
        case Step::printer_trouble_screen: return printer_trouble_screen(program);
        case Step::restart_program: return restart_program(program);
        case Step::end_program: break;
    }
    return Step::end_program;
}

std::vector<platform::ProtectedFile> protected_files(const Program& program) {
    std::vector<platform::ProtectedFile> files = engine::protected_files(program.report);
    for (std::string_view name : {instruction_document, catalog_document})
        if (const auto identity = platform::regular_file_identity(std::string(name)))
            files.push_back({std::string(name), *identity});
    if (const auto identity = program.document.identity()) files.push_back({"the instruction document", *identity});
    return files;
}

namespace {

// Where memory ran out: the part of the program whose step it was.
int out_of_memory_location(Step step) {
    switch (step) {
        case Step::run_report: return 390;
        case Step::print_instructions:
        case Step::printer_trouble_screen: return 790;
        case Step::report_dialog:
        case Step::ask_ledger_name:
        case Step::ask_report_name:
        case Step::ask_report_mode:
        case Step::main_menu:
        case Step::quit_program: return 690;
        default: return 990;
    }
}

}  // namespace

// The one place that catches a failure. Each step returns before the next one
// starts, so the stack is as deep after a thousand returns to the menu as after
// the first. Memory that runs out is a failure like any other (BASIC's Out of
// memory): the step is abandoned and the armed trap answers.
// Ctrl-C on a screen without another way out (also one a handler shows)
// ends the loop as the quit does, with files closed.
int run_steps(Program& program, Step first) {
    Step step = first;
    try {
        while (step != Step::end_program) {
            if (program.step_observer) program.step_observer(step);
            try {
                step = run_step(program, step);
            } catch (const platform::Failure& failure) {
                step = recover(program, failure);
            } catch (const std::bad_alloc&) {
                step = recover(program,
                               platform::Failure(platform::error::out_of_memory, out_of_memory_location(step)));
            }
        }
    } catch (const screen::LeaveProgram&) {
        close_all_files(program);
        return screen::left_with_ctrl_c;
    }
    return 0;
}

const char* step_name(Step step) {
    switch (step) {
        case Step::start_program: return "start_program";
        case Step::title_screen: return "title_screen";
        case Step::main_menu: return "main_menu";
        case Step::quit_program: return "quit_program";
        case Step::report_dialog: return "report_dialog";
        case Step::ask_ledger_name: return "ask_ledger_name";
        case Step::ask_report_name: return "ask_report_name";
        case Step::ask_report_mode: return "ask_report_mode";
        case Step::run_report: return "run_report";
        case Step::print_instructions: return "print_instructions";
        case Step::printer_trouble_screen: return "printer_trouble_screen";
        case Step::restart_program: return "restart_program";
        case Step::end_program: return "end_program";
    }
    return "?";
}

}  // namespace shell
