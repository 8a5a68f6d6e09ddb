#pragma once
// The report command interpreter: executes a report command file, one command
// item after another, against the balances in the scratch file, the totals
// register and the printer, echoing every command and its arguments on the
// screen. Commands are recognised by their first two or three letters, in
// upper case only: AA SA ATL STL PA PTX PTL PD PTM PS LF FF CON NOR PH REM PL PM.
// A malformed command ends the report with a command error, whose report the
// outcome carries; every other failure is a platform::Failure that leaves the
// interpreter.

#include <string>

#include "engine/ledger_files.h"
#include "engine/report_run.h"

namespace engine {

// The largest count that PS accepts: a longer run of spaces is a failure
// (illegal function call), as a count that rounds below 0 is.
inline constexpr int largest_space_count = 255;

// Runs the report file from the reader's position to its end (end_of_file) or
// to the first command error (command_error, with its report made).
// Requires the report file and the ledger files open and the screen cleared.
// A failure leaves it only once the printer has the bytes of the commands
// before it (or has refused them, whose failure then leaves instead).
ReportOutcome interpret_report(ReportState& state, ReportEnvironment& environment);

// What the command error was, in words: "XX is no command", "AA: a number
// below 1", "PA: a format without #", "an item longer than 255 characters".
std::string command_error_text(const CommandError& error);

// The command error report for the command that failed: its messages, with
// command_count in the first; then command_count is set to 0, all files are
// closed and the printer gets a form feed. Showing the messages, the beep and
// the wait for ENTER are the program's.
ReportOutcome report_command_error(ReportState& state, ReportEnvironment& environment, const CommandError& error);

// The computed balance of account a (scratch record a; ten spaces read as 0).
// Beyond the last scratch record the balance is 0.
double balance_of(const LedgerFiles& files, double a);
// All 25 characters of account a's name; beyond the last record, 25 spaces.
std::string account_name_of(const LedgerFiles& files, double a);

}  // namespace engine
