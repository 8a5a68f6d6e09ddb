#pragma once
// The error model: exactly one ErrorTrap is armed at any time, a handler and a
// resume step. A platform::Failure anywhere in a step abandons the step; the
// step loop runs the armed trap's handler with the failure's error_number and
// error_location and goes on at the trap's resume step. Arming replaces the
// armed trap; there is no stack of traps and no disarming.

#include <string_view>

#include "platform/failure.h"
#include "shell/step.h"

namespace shell {

struct Program;

// Handlers only beep, write to the screen, read keys and close files.
using TrapHandler = void (*)(Program& program, const platform::Failure& failure);

struct ErrorTrap {
    TrapHandler handler = nullptr;
    Step resume = Step::main_menu;
    bool operator==(const ErrorTrap&) const = default;
};

void arm_trap(Program& program, ErrorTrap trap);

// The four traps of the program.
ErrorTrap general_trap();      // the general error screen, then the main menu
ErrorTrap ledger_name_trap();  // "Incorrect file name.  Try again.", question 1 again
ErrorTrap report_name_trap();  // the same message, question 2 again
ErrorTrap instruction_trap();  // close all files, then the printer-trouble screen

// The general trap's screen: three beeps, the error text on rows 1-6, the
// file and the system's reason on row 8 when the failure names a file
// (`cause`, as failure_cause gives it), and "Press ENTER to continue." until
// ENTER; Ctrl-C there leaves the program. A printout that the failure
// abandoned is over first.
void show_error_screen(Program& program, int error_number, int error_location, std::string_view cause = {});

// The row of the cause, and how many rows it may take at most.
inline constexpr int error_cause_row = 8;
inline constexpr int error_cause_rows = 3;

// Runs the armed trap for a failure and gives the step to go on at. Should a
// handler fail in its turn, the general error screen reports that second
// failure and the main menu follows; a failure of the general error screen
// itself leaves the program (it only beeps, writes and reads keys, so only a
// broken terminal gets there).
Step recover(Program& program, const platform::Failure& failure);

// The ledger files, the report file and the instruction document.
void close_all_files(Program& program) noexcept;

// Closes all files, puts every piece of program-wide state back to its value at
// program start, and starts again with start_program.
Step restart_program(Program& program);

}  // namespace shell
