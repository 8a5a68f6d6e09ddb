#pragma once
// Lists what a report would silently misread in a month's books:
//   quorvel check --ledger MM-YY

namespace commands {

// argv[0] is "check". Returns the exit status: 0 clean, 1 problems found, 2 usage.
int check_command(int argc, char** argv);

}  // namespace commands
