#pragma once
// The places the program can be at: each screen and each question of the
// dialog is one step, a routine that runs until it names the next step. The
// step loop (shell.cpp) runs them one after the other, so going back to the
// menu any number of times costs no stack.

namespace shell {

enum class Step {
    start_program,
    title_screen,
    main_menu,
    quit_program,
    report_dialog,
    ask_ledger_name,
    ask_report_name,
    ask_report_mode,
    run_report,
    print_instructions,
    printer_trouble_screen,
    restart_program,
    end_program,  // the program is over; the loop returns the exit status
};

const char* step_name(Step step);

}  // namespace shell
