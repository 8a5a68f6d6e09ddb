#pragma once
// A report run: open the month's files and the scratch file, compute the
// balances, execute the report command file, and finish. Three endings: the end
// of the report file (form feed, files closed, scratch file deleted), a command
// error (files closed, form feed, scratch file kept; the outcome carries the
// report for the program to show), or a run-time failure (a platform::Failure
// leaves run_report for the armed trap; scratch file kept).

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/balances.h"
#include "engine/ledger_files.h"
#include "engine/printer_channel.h"
#include "engine/report_screen.h"
#include "engine/text_source.h"
#include "engine/totals_register.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/printer_device.h"

namespace engine {

enum class ReportEnding { end_of_file, command_error };

// What was wrong with the command that ended a report with a command error,
// for a message beside the screen's: the line of the report file on which its
// command item stands (1-based), that item as read, and the fault.
enum class CommandFault { no_command, number_below_one, format_without_digit, item_too_long };
struct CommandError {
    int line = 0;
    std::string item;
    CommandFault fault = CommandFault::no_command;
    bool operator==(const CommandError&) const = default;
};

// How a report ended. After a command error it carries the command error
// report, which the engine only makes: the program shows its messages (the
// full-screen program then waits for ENTER, the batch mode goes on).
struct ReportOutcome {
    ReportEnding ending = ReportEnding::end_of_file;
    CommandError error;  // the command that failed; for command_error only
    // The report's lines, each written at the cursor and ended:
    // "COMMAND LINE ERROR OCCURS IN LINE #" with the command count, then
    // "Please check your report command file for errors.". After an
    // unrecognised item the first continues the item's trace row.
    std::vector<std::string> messages;
};

// The program-wide state of reports. It outlives failures: only the handlers
// and resume points close or reset it, never an unwinding destructor.
struct ReportState {
    LedgerName ledger_name;
    std::string report_file_name;  // completed with .REP by the dialog
    ReportMode mode = ReportMode::month;
    TotalsRegister totals;
    double command_count = 0;
    // The line of the report file on which the command being run stands, for
    // a message beside the error screen's when it fails.
    int command_line = 0;
    LedgerFiles files;
    platform::SequentialFile report_file;
};

// What a run writes to and reads from outside the state.
struct ReportEnvironment {
    ReportEnvironment(ReportScreen& the_screen, PrinterChannel& the_printer,
                      std::function<platform::DateTime()> the_clock = platform::current_date_time)
        : screen(the_screen), printer(the_printer), clock(std::move(the_clock)) {}

    ReportScreen& screen;
    PrinterChannel& printer;
    std::function<platform::DateTime()> clock = platform::current_date_time;
    // When set, told of each character of a UTF-8 report file that code page
    // 437 has no byte for (it prints as "?"), as the reader reaches it.
    UnmappedHandler unmapped_character;
    // When set, told of the books' last records cut short (read with spaces
    // in place of what they lack) once the files are open, before the
    // balances are computed; the program shows them and waits for ENTER
    // there, the batch mode warns on standard error.
    std::function<void(const std::vector<ShortRecord>&)> short_records;
};

ReportOutcome run_report(ReportState& state, ReportEnvironment& environment);

// The files that no output may write, as they are now: every account and
// transaction file of the current directory (the books of every month), the
// scratch file, the report file, and whatever of them the state holds open.
std::vector<platform::ProtectedFile> protected_files(const ReportState& state);

// Closes the ledger files and the report file; the shell's "close all files".
void close_all_files(ReportState& state) noexcept;

}  // namespace engine
