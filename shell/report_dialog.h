#pragma once
// The report dialog: three questions, each a masked field, each entered at its
// start (also by F2 and by the recovery of the two name tests). F1 in any field
// returns to the main menu, F2 goes back one question. The ledger's account
// file and the report file must open for reading before the dialog goes on;
// when all three answers are in, the report runs.

#include <string>
#include <string_view>

#include "shell/program.h"

namespace shell {

// Row 23 of the first screen.
inline constexpr std::string_view sample_ledger_line = "A sample ledger file has been set up in file 11-11.";
inline constexpr std::string_view incorrect_file_name = "Incorrect file name.  Try again.";

Step report_dialog(Program& program);
Step ask_ledger_name(Program& program);
Step ask_report_name(Program& program);
Step ask_report_mode(Program& program);
// Runs the report on the dialog's answers; every ending leads to the main menu.
Step run_report(Program& program);

// Adds ".REP" unless the text already ends in exactly ".REP".
std::string complete_report_name(std::string_view text);

// The listing of the report files, names in columns of 15 characters (wider
// names take as many columns as they need), five to a line.
void list_report_files(screen::Console& console);

}  // namespace shell
