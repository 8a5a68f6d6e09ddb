#pragma once
// A report run: open the month's files and the scratch file, compute the
// balances, execute the report command file, and finish. Three endings: the end
// of the report file (form feed, files closed, scratch file deleted), a command
// error (reported by the interpreter, scratch file kept), or a run-time failure
// (a platform::Failure leaves run_report for the armed trap; scratch file kept).

#include <functional>
#include <string>

#include "engine/balances.h"
#include "engine/ledger_files.h"
#include "engine/printer_channel.h"
#include "engine/totals_register.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "screen/console.h"

namespace engine {

enum class ReportOutcome { end_of_file, command_error };

// The program-wide state of reports. It outlives failures: only the handlers
// and resume points close or reset it, never an unwinding destructor.
struct ReportState {
    LedgerName ledger_name;
    std::string report_file_name;  // completed with .REP by the dialog
    ReportMode mode = ReportMode::month;
    TotalsRegister totals;
    double command_count = 0;
    // For messages outside the screen: the report file's line on which the last
    // command read began, and what was wrong with a refused one ("XX is no command").
    int command_line = 0;
    std::string command_problem;
    LedgerFiles files;
    platform::SequentialFile report_file;
};

// What a run writes to and reads from outside the state.
struct ReportEnvironment {
    screen::Console& console;
    PrinterChannel& printer;
    std::function<platform::DateTime()> clock = platform::current_date_time;
    // When set, receives the report's screen trace (from the cleared screen on).
    screen::TextSink* trace = nullptr;
};

ReportOutcome run_report(ReportState& state, ReportEnvironment& environment);

// Closes the ledger files and the report file; the shell's "close all files".
void close_all_files(ReportState& state) noexcept;

}  // namespace engine
